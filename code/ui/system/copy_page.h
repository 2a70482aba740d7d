#pragma once
// The copy page ("set_copy"): every setting of one input channel onto other input channels,
// and of one aux output onto other aux outputs, as one burst of parameter writes. The status
// shows "正在复制..." while they are delivered and "复制完成！" once all were acknowledged;
// when some were given up unanswered it shows a red failure and reads the targets back.
#include <QObject>
#include <array>
#include <cstdint>
#include <vector>

#include "pages/page_framework.h"

class QLabel;
class drop_down;

inline constexpr int COPY_INPUTS = 14;
inline constexpr int COPY_INPUT_TOGGLES = 24;
inline constexpr int COPY_OUTPUTS = 6;
inline constexpr uint32_t COPY_POLL_MS = 1000;
inline constexpr uint32_t COPY_CLEAR_MS = 1000;
inline constexpr uint32_t COPY_FAILED_CLEAR_MS = 4000;

struct copy_section {
    QLabel* title = nullptr;
    QLabel* source_name = nullptr;
    drop_down* source = nullptr;
    QLabel* copy = nullptr;
    QLabel* status = nullptr;
    QLabel* target_name = nullptr;
    std::vector<QLabel*> targets;
};

class copy_page_state : public QObject {
    Q_OBJECT
  public:
    explicit copy_page_state(QWidget* page) : QObject(page), page(page) {}
    ~copy_page_state() override;
    QWidget* page;
    copy_section input;
    copy_section output;
    uint32_t timer = 0;  // the completion poll, 0 when none
    QLabel* watched = nullptr;
    uint32_t given_up_before = 0;
    // Target strips of the watched copies, (block, index), read back after a failure.
    std::vector<std::pair<int, int>> copied;
};

extern const page_desc copy_page_desc;
copy_page_state* copy_page_state_get();

// Set while a copy's writes are being delivered.
bool copy_in_progress();
// Every queued write has been acknowledged or given up.
void copy_wait_clear();
void copy_page_reset();
