#include "pages/offline_choice.h"

#include <QLabel>
#include <QPointer>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/app_state.h"
#include "core/clock.h"
#include "core/lang.h"
#include "history/offline_session.h"
#include "history/snapshot_taker.h"
#include "history/undo.h"
#include "kit/theme.h"
#include "kit/ui_kit.h"
#include "pages/mode_parts.h"
#include "pages/scene_transfer.h"
#include "protocol/engine.h"
#include "protocol/outbound.h"
#include "protocol/param_table.h"
#include "scene/scene_preview.h"
#include "widgets/strip_parts.h"

using namespace mode_detail;

namespace {

constexpr uint32_t NOTICE_MS = 4000;
constexpr uint32_t SEND_LIMIT_MS = 30000;  // every write acknowledged or given up long before
constexpr uint32_t SEND_PERIOD_MS = 20;
constexpr int SEND_CHUNK = 60;  // the pairs of one write frame
constexpr int CHOICE_BUTTON_WIDTH = 320;
constexpr int CHOICE_BUTTON_HEIGHT = 64;

enum send_stage {
    SEND_NONE,
    SEND_HELD,    // waiting for the unlock before the first chunk
    SEND_VALUES,  // values going out a chunk a tick
    SEND_ACKS,    // everything stored, acknowledgements awaited
};

struct choice_state {
    ui_timer_id timer = 0;
    bool awaiting_read = false;
    ui_timer_id send_timer = 0;
    send_stage stage = SEND_NONE;
    int next_id = 0;
    uint32_t send_started = 0;
    int shown_error = 0;
    QPointer<QWidget> overlay;
    QPointer<strip_button> keep;
    QPointer<strip_button> send;
};

choice_state& cs() {
    static choice_state c;
    return c;
}

int64_t wall_now() {
    return static_cast<int64_t>(std::time(nullptr));
}

void notice(const QString& text, uint16_t color) {
    toast_show(text.toUtf8().constData(), color, NOTICE_MS, nullptr, false);
}

void poll();

void timer_ensure() {
    choice_state& c = cs();
    if (!ui_timer_exists(c.timer)) c.timer = ui_timer_create(OFFLINE_POLL_MS, -1, poll);
}

void close_overlay() {
    choice_state& c = cs();
    obj_close_later(c.overlay);
    c.overlay = nullptr;
}

// The mirror (the mixer, just read) and the local show as the import preview compares them;
// the ids the show does not carry are left out of both.
scene_preview preview_of(const offline_show& show) {
    scene_content mixer, local;
    const auto values = param_values();
    for (int id = 0; id < PARAM_COUNT; ++id) {
        const size_t i = static_cast<size_t>(id);
        mixer.values[i] = values[i];
        local.values[i] = offline_show_carries(id) ? show.values[i] : values[i];
    }
    for (int s = 0; s < SCENE_NAME_SLOTS; ++s) {
        mixer.names[static_cast<size_t>(s)] = strip_name(s);
        local.names[static_cast<size_t>(s)] = show.strip_names[static_cast<size_t>(s)];
    }
    return scene_preview_build(0, mixer, local);
}

std::vector<scene_change> mode_name_changes(const offline_show& show) {
    std::vector<scene_change> out;
    for (int m = 1; m <= MODE_COUNT; ++m) {
        const std::string& local = show.mode_names[static_cast<size_t>(m - 1)];
        if (!offline_mode_named(show, m) || local == mode_name(m)) continue;
        char label[32];
        std::snprintf(label, sizeof label, tr("模式%d"), m);
        out.push_back({label, shown_name(m).toStdString(), local});
    }
    return out;
}

void choice_show(const offline_show& show) {
    choice_state& c = cs();
    close_overlay();
    QWidget* panel = nullptr;
    QWidget* layer = preview_layer_create("offline_choice", panel);
    if (!layer) return;
    preview_label(qtext(tr("Demo 中准备的本地演出")), 32, panel);
    char saved[64] = "";
    const std::time_t at = static_cast<std::time_t>(show.saved_at);
    std::tm local_tm{};
    if (show.saved_at > 0 && localtime_r(&at, &local_tm))
        std::strftime(saved, sizeof saved, "%Y-%m-%d %H:%M", &local_tm);
    char line[256];
    std::snprintf(line, sizeof line, tr("保存于 %s. 调音台已读取, 尚未写入任何内容."), saved);
    preview_label(qtext(line), 20, panel)->setObjectName(QStringLiteral("offline_saved"));

    const scene_preview p = preview_of(show);
    const std::vector<scene_change> modes = mode_name_changes(show);
    const int names = static_cast<int>(p.names.size() + modes.size());
    QString summary = p.param_changes == 1 ? qtext(tr("1 项参数与调音台不同"))
                                           : trf("%d 项参数与调音台不同", p.param_changes);
    if (names > 0)
        summary += QStringLiteral(", ") +
                   (names == 1 ? qtext(tr("1 个名称不同")) : trf("%d 个名称不同", names));
    preview_label(summary, 22, panel, COLOR_HINT)->setObjectName(QStringLiteral("offline_summary"));
    QString html;
    if (!modes.empty()) html += preview_changes_html("模式名称", modes);
    html += preview_html(p);
    preview_details_create(html, panel);

    auto* row = new QWidget(panel);
    box_style(row, size_pct(100), SIZE_CONTENT, 0, OPA_TRANSP, COLOR_BLACK, 0, 0);
    flex_setup(row, FLEX_ROW, FLEX_SPACE_EVENLY, FLEX_CENTER, FLEX_CENTER, 16);
    // Keeping the mixer is the default: the blue button, first in the row.
    strip_button* keep = dialog_button("保留调音台设置", row, PALETTE_BLUE_MAIN);
    keep->setObjectName(QStringLiteral("offline_keep"));
    strip_button* send = dialog_button("发送本地演出", row, PALETTE_GREY_MAIN);
    send->setObjectName(QStringLiteral("offline_send"));
    for (strip_button* b : {keep, send})
        obj_set_size(b, CHOICE_BUTTON_WIDTH, CHOICE_BUTTON_HEIGHT);
    QObject::connect(keep, &QAbstractButton::clicked, [] { offline_choice_keep(); });
    QObject::connect(send, &QAbstractButton::clicked, [] { offline_choice_send(); });
    keep->setFocus();

    c.overlay = layer;
    c.keep = keep;
    c.send = send;
    layer->show();
    ui_screen_raise(layer);
    obj_update_layout(layer);
}

bool connect_read_done() {
    return app.link_online && app.resync_done && read_complete() && !names_pending() &&
           !loading_box_visible();
}

// The send, one chunk of values a tick as the write scheduler drains them, so that a lock
// stops it within a chunk, as it holds an import's upload; the names follow the values. All of
// it is one user action, open from the first chunk to the names.
void send_tick() {
    choice_state& c = cs();
    if (c.stage == SEND_NONE || c.stage == SEND_ACKS) return;
    if (surface_locked()) {
        c.send_started = tick_ms();  // time held counts toward no limit
        return;
    }
    const offline_show& show = offline_current();
    if (c.stage == SEND_HELD) {
        snapshot_before(SNAPSHOT_CAUSE_LOCAL_SHOW);  // the mixer's own state, kept first
        undo_action_begin("发送本地演出");
        c.stage = SEND_VALUES;
        c.next_id = 0;
        busy_show(qtext(tr("正在发送本地演出...")), COLOR_WHITE);
    }
    if (c.stage == SEND_VALUES) {
        int stored = 0;
        for (; c.next_id < PARAM_COUNT && stored < SEND_CHUNK; ++c.next_id) {
            const uint16_t v = show.values[static_cast<size_t>(c.next_id)];
            if (!offline_show_carries(c.next_id) || param_get(c.next_id) == v) continue;
            param_store(c.next_id, v);
            param_notify(c.next_id);
            ++stored;
        }
        if (c.next_id < PARAM_COUNT) return;
        link_groups_rebuild();
        for (int m = 1; m <= MODE_COUNT; ++m) {
            const std::string& name = show.mode_names[static_cast<size_t>(m - 1)];
            if (offline_mode_named(show, m) && name != mode_name(m)) mode_name_set(m, name.c_str());
        }
        for (int s = 0; s < STRIP_NAME_SLOTS; ++s) {
            const std::string& name = show.strip_names[static_cast<size_t>(s)];
            if (name != strip_name(s)) strip_name_set(s, name.c_str());
        }
        undo_action_end();
        c.stage = SEND_ACKS;
        c.send_started = tick_ms();
    }
}

void send_start() {
    choice_state& c = cs();
    c.stage = SEND_HELD;
    c.send_started = tick_ms();
    if (!ui_timer_exists(c.send_timer))
        c.send_timer = ui_timer_create(SEND_PERIOD_MS, -1, send_tick);
    if (surface_locked()) notice(qtext(tr("界面已锁定: 解锁后发送本地演出.")), COLOR_HINT);
    send_tick();
}

// Every write acknowledged (or given up and read back): the show is on the mixer unless the
// mixer refused some of it.
void send_step() {
    choice_state& c = cs();
    if (c.stage != SEND_ACKS) return;
    const bool done = !writes_pending() && !names_pending();
    const bool late = tick_ms() - c.send_started > SEND_LIMIT_MS;
    if (!done && !late) return;
    c.stage = SEND_NONE;
    ui_timer_delete(c.send_timer);
    c.send_timer = 0;
    busy_hide();
    if (done && offline_show_differences(offline_current()) == 0) {
        offline_mark_sent(wall_now());
        notice(qtext(tr("本地演出已发送到调音台.")), COLOR_OK);
    } else {
        notice(qtext(tr("本地演出未能全部发送, 已保留.")), COLOR_ERROR);
    }
}

void poll() {
    choice_state& c = cs();
    if (offline_demo_active()) offline_demo_tick(tick_ms(), wall_now());
    const int error = offline_store_last_error();
    if (error != 0 && error != c.shown_error) {
        char text[256];
        std::snprintf(text, sizeof text, tr("本地演出无法保存: %s"), std::strerror(error));
        notice(qtext(text), COLOR_ERROR);
    }
    c.shown_error = error;
    send_step();
    if (!c.awaiting_read || !connect_read_done()) return;
    c.awaiting_read = false;
    const offline_show& show = offline_current();
    if (!show.edited) return;
    if (offline_show_differences(show) == 0) {
        // The mixer already holds the show: nothing left to send.
        offline_mark_sent(wall_now());
        return;
    }
    choice_show(show);
}

void load_notice(offline_load r) {
    if (r == OFFLINE_LOAD_DAMAGED)
        notice(qtext(tr("本地演出文件已损坏, 未载入.")), COLOR_ERROR);
    else if (r == OFFLINE_LOAD_VERSION)
        notice(qtext(tr("本地演出文件来自更新的版本, 未载入.")), COLOR_ERROR);
}

}  // namespace

void offline_demo_start() {
    load_notice(offline_demo_begin(tick_ms()));
    timer_ensure();
}

void offline_connect_begin() {
    choice_state& c = cs();
    close_overlay();
    if (c.stage != SEND_NONE) {
        // Another mixer: a send to the last one ends here (the full read drops its writes),
        // and the show keeps its edits.
        if (c.stage == SEND_VALUES) undo_action_end();
        if (c.stage != SEND_HELD) busy_hide();
        ui_timer_delete(c.send_timer);
        c.send_timer = 0;
        c.stage = SEND_NONE;
    }
    if (offline_demo_active()) {
        offline_demo_end(wall_now());
    } else {
        // Straight to a mixer: the show of an earlier run, if any.
        load_notice(offline_session_load());
    }
    c.awaiting_read = true;
    timer_ensure();
}

QWidget* offline_choice_overlay() {
    return cs().overlay;
}

strip_button* offline_choice_keep_button() {
    return cs().keep;
}

strip_button* offline_choice_send_button() {
    return cs().send;
}

void offline_choice_keep() {
    if (!cs().overlay) return;
    close_overlay();
    // Nothing is written; the prepared show stays on the disk and is offered again next time.
    notice(qtext(tr("已保留调音台设置. 本地演出仍保存着, 下次连接时会再次询问.")), COLOR_OK);
}

void offline_choice_send() {
    choice_state& c = cs();
    if (!c.overlay || c.stage != SEND_NONE) return;
    close_overlay();
    send_start();
}

bool offline_send_running() {
    return cs().stage != SEND_NONE;
}

void offline_choice_finish() {
    if (offline_demo_active()) offline_demo_end(wall_now());
    offline_store_flush();
}

void offline_choice_reset() {
    choice_state& c = cs();
    ui_timer_delete(c.timer);
    ui_timer_delete(c.send_timer);
    delete c.overlay.data();
    if (c.stage == SEND_VALUES) undo_action_end();
    if (c.stage == SEND_VALUES || c.stage == SEND_ACKS) busy_hide();
    c = choice_state{};
    offline_session_reset();
}
