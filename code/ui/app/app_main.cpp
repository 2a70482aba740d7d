#include "app/app_main.h"

#include <QApplication>
#include <QTimer>
#include <atomic>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/app_osc.h"
#include "app/app_ui.h"
#include "app/cmdline.h"
#include "core/app_state.h"
#include "core/assets.h"
#include "core/clock.h"
#include "core/lang.h"
#include "core/log.h"
#include "history/snapshot_taker.h"
#include "host/host_window.h"
#include "link/discovery.h"
#include "link/transport.h"
#include "pages/device_list_overlay.h"
#include "pages/offline_choice.h"
#include "pages/scene_dialogs.h"
#include "platform/settings.h"
#include "protocol/defaults.h"
#include "web/web_server.h"

namespace {

std::atomic<int> quit_signal{0};
bool starting_up = true;
uint32_t process_start_ms = 0;

void on_quit_signal(int) {
    quit_signal.store(1);
}

// A failing platform plugin (no display) is fatal in Qt; until the window exists that means
// "the window cannot be created", which ends the process with 255, saying why in plain words.
void startup_message_handler(QtMsgType type, const QMessageLogContext&, const QString& msg) {
    std::fprintf(stderr, "%s\n", msg.toLocal8Bit().constData());
    if (type == QtFatalMsg && starting_up) {
        std::fprintf(stderr,
                     "qxr90: there is no display to open the window on (DISPLAY is %s).\n"
                     "On a machine without a display, run it under Xvfb:\n"
                     "  xvfb-run -a -s '-screen 0 1280x800x24' qxr90\n",
                     std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "not set");
        std::_Exit(255);
    }
}

void select_language() {
    lang_register(lang_builtin_list());
    char name[12];
    settings_get_lang(name, sizeof name);
    lang_select(name);
}

// Test and bench hook: grab the window to a PNG after a delay, then close it.
void schedule_snapshot(host_window* window) {
    const char* path = std::getenv("QXR90_SNAPSHOT");
    if (!path || !*path) return;
    const char* ms = std::getenv("QXR90_SNAPSHOT_MS");
    int delay = ms ? option_int(ms) : 1500;
    QString out = QString::fromLocal8Bit(path);
    QTimer::singleShot(delay, window, [window, out] {
        window->grab().save(out);
        window->close();
    });
}

}  // namespace

int app_main(int argc, char** argv) {
    process_start_ms = tick_ms();
    early_actions early;
    preset_file_sync(PRESET_FILE_NAME);
    early.write_preset = [] { return preset_file_write() == 0; };
    early.wait_data_center = [] { return wait_for_data_center(); };
    int status = early_options(argc, argv, early);
    if (status >= 0) return status;

    qInstallMessageHandler(startup_message_handler);
    int qt_argc = 1;  // our options are not Qt's
    QApplication qapp(qt_argc, argv);
    // Qt adopts the user's locale; numbers on the wire and in logs keep the decimal point.
    std::setlocale(LC_NUMERIC, "C");
    auto window = std::make_unique<host_window>();
    window->show_by_screen_size();
    starting_up = false;
    qInstallMessageHandler(nullptr);
    const bool trace_startup = std::getenv("QXR90_TRACE_STARTUP") != nullptr;
    if (trace_startup) {
        QObject::connect(window.get(), &host_window::first_frame,
                         [] { log_printf("first frame: %u ms\n", tick_ms() - process_start_ms); });
    }

    select_language();
    uint32_t probe_start = tick_ms();
    app.local_data_center = local_probe();
    if (trace_startup) log_printf("local probe: %u ms\n", tick_ms() - probe_start);
    log_printf("local device: %s\r\n", app.local_data_center ? "true" : "false");
    status = parse_options(argc, argv);
    if (status >= 0) return status;

    fonts_preload();
    build_ui(window.get());
    app_link_start();
    std::signal(SIGTERM, on_quit_signal);
    std::signal(SIGINT, on_quit_signal);
    app_runtime runtime;
    app_osc osc;  // show control, when a port is set
    web_server web;  // the web remote, when a port is set
    if (web_settings_get().port != 0) {
        std::string why;
        if (!web.start(web_settings_get(), why)) log_printf("web: not started: %s\n", why.c_str());
    }
    // A quit signal closes the window like the user would.
    QTimer quit_watch;
    QObject::connect(&quit_watch, &QTimer::timeout, [&window] {
        if (quit_signal.exchange(0)) window->close();
    });
    quit_watch.start(100);

    schedule_snapshot(window.get());
    qapp.exec();
    // The reader thread must end before the process does; nothing is saved, but a scene file
    // being written is finished.
    transport_close();
    scene_workers_join();
    offline_choice_finish();
    device_list_finish();
    snapshot_join();
    return 0;
}
