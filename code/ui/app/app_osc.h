#pragma once
// The show-control server on the main loop: started when the settings name a port, fed by a
// socket notifier (each readable moment is handled at once on this thread), its coalesced
// changes, meters and expiries driven by a 20 ms timer. Stopped with the object.
#include <QObject>
#include <QTimer>
#include <memory>

class QSocketNotifier;

class app_osc : public QObject {
  public:
    // Starts the server from osc_settings_get() when its port is set; a failure is logged
    // and the surface runs on without it.
    app_osc();
    ~app_osc() override;
    bool running() const;

  private:
    std::unique_ptr<QSocketNotifier> notifier_;
    QTimer timer_;
};
