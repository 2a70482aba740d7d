#pragma once
// The program's main column (global bar, root host, real page registry) with the system pages
// wired as in the program, a link that records every frame the surface sends and feeds crafted
// replies, a hand-driven clock, and a settings file of its own.
#include <QLineEdit>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <string>
#include <vector>

#include "app/app_wiring.h"
#include "pages/home_fixture.h"
#include "platform/settings.h"
#include "protocol/engine_fixture.h"
#include "system/system_pages.h"
#include "widgets/text_entry.h"

namespace system_test {

using namespace home_test;

class system_screen : public home_screen {
  protected:
    void SetUp() override {
        home_screen::SetUp();
        ASSERT_TRUE(dir.isValid());
        settings_set_path((dir.path() + "/nativecfg.ini").toStdString());
        protocol_io_set(&link);
        param_hooks_set(&table);
        page_hooks_set(&screens);
        system_hooks_set(&system_pages);
        mode_lock_hooks_set(&lock);
        tap(bar->settings_tile());
        settle();
        frame = settings_frame_state_get();
        ASSERT_NE(frame, nullptr);
    }
    void TearDown() override {
        home_screen::TearDown();
        protocol_io_set(nullptr);
    }

    // Settings entries: 0 modes, 1 copy, 2 network, 3 language, 4 system.
    void open_entry(int i) {
        tap(frame->entries[i]);
        settle();
    }

    // Types into the open text entry and confirms with Enter.
    void type(const char* text) {
        QLineEdit* e = text_entry_editor();
        ASSERT_TRUE(e && e->isVisible());
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        const QString t = QString::fromUtf8(text);
        bool ascii = true;
        for (QChar c : t)
            ascii = ascii && c.unicode() < 0x80;
        // Key events carry only ASCII; other text arrives as an input method commits it.
        if (ascii)
            QTest::keyClicks(e, t);
        else
            e->insert(t);
        QTest::keyClick(e, Qt::Key_Return);
        settle();
    }
    // Scrolls a widget of a scrolling page into view, as the user would before a tap.
    static void reveal(QWidget* w) {
        for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
            if (auto* area = qobject_cast<QScrollArea*>(p)) area->ensureWidgetVisible(w, 0, 0);
    }
    void edit(QWidget* field, const char* text) {
        reveal(field);
        tap(field);
        type(text);
    }

    // Texts of the key=value frames sent (57 queries, 58 commands).
    std::vector<std::string> texts(uint8_t type) const {
        std::vector<std::string> out;
        for (const bytes& f : link.of_type(type))
            out.push_back(payload_text(f));
        return out;
    }

    void feed(uint8_t type, const bytes& payload) {
        link.incoming = make_frame(type, payload);
        protocol_pump();
        settle();
    }
    void feed_text(uint8_t type, const std::string& text) { feed(type, text_payload(text)); }

    // Advances the clock in 10 ms steps, running the pump and the due timers after each.
    void run(uint32_t ms) {
        for (uint32_t t = 0; t < ms; t += 10) {
            clock.advance(10);
            protocol_pump();
            ui_timer_handler();
        }
        settle();
    }

    // Acknowledges every write frame sent so far as the data center would.
    void acknowledge_writes() {
        std::vector<bytes> writes = link.of_type(MSG_PARAM_WRITE);
        link.sent.clear();
        for (const bytes& w : writes)
            feed(MSG_PARAM_WRITE, bytes(w.begin() + 3, w.end() - 2));
    }

    // The text of the message box, or "" when none is shown.
    static std::string toast_text() {
        return toast_visible() && toast_label() ? toast_label()->text().toStdString() : "";
    }

    QTemporaryDir dir;
    fake_link link;
    app_param_hooks table;
    app_page_hooks screens;
    system_page_hooks system_pages;
    app_mode_lock_hooks lock;
    settings_frame_state* frame = nullptr;
};

}  // namespace system_test
