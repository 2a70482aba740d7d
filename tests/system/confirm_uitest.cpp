// The one confirmation before an action that replaces many values at once, driven by real taps
// and keys on the program's own pages: what it names, that every way of cancelling sends
// nothing, that the red button goes ahead, and that a lock holds it back.
#include <QComboBox>
#include <QLabel>
#include <QTest>
#include <functional>
#include <string>

#include "pages/input_page.h"
#include "pages/mode_page.h"
#include "pages/output_page.h"
#include "protocol/engine.h"
#include "system/copy_page.h"
#include "system/lock_dialogs.h"
#include "system/sys_page.h"
#include "system_fixture.h"
#include "values/value_format.h"
#include "values/value_parse.h"
#include "widgets/confirm_dialog.h"
#include "widgets/drop_down.h"
#include "widgets/modal_frame.h"
#include "widgets/strip_parts.h"

namespace {

using namespace system_test;

// Fixture for the tests below. It adds to the shared screen fixture a count of the frames that
// change the mixer, the dialog's two texts as std::string, and helpers to open a settings entry
// and save a picture.
class confirm_ui : public system_screen {
  protected:
    // Frames that change the mixer: parameter writes and mode saves, after the queues ran.
    size_t changes() {
        // The wait lets queued writes go out before they are counted. The count covers all that
        // link.sent still holds, so a test clears link.sent after its own setup.
        run(300);
        return link.of_type(MSG_PARAM_WRITE).size() + link.of_type(MSG_MODE_SAVE).size();
    }
    std::string question() const { return confirm_dialog().question->text().toStdString(); }
    std::string detail() const { return confirm_dialog().detail->text().toStdString(); }
    void open_settings(int entry) {
        tap(bar->settings_tile());
        settle();
        open_entry(entry);
    }
    // The language goes into the file name, so the second pass does not overwrite the pictures of
    // the first: eq_reset_input gives confirm_eq_reset_input_en.png and then the zh-cn one.
    void shoot(const std::string& name) {
        const QString dir = QStringLiteral(QX_BINARY_DIR "/system_shots");
        window->grab().save(dir + "/confirm_" + QString::fromStdString(name) + "_" +
                            QString::fromUtf8(lang_current()) + ".png");
    }

    // Zero-based strip index: 2 is the strip the texts call CH3.
    static constexpr int CH3 = 2;
};

enum cancel_way { BY_BUTTON, BY_ESCAPE, BY_ENTER, BY_CLOSE };

// One action that has to ask first. open runs twice per language, once to be cancelled and once to
// be confirmed, so it must work from whatever page and state the first round left.
struct confirm_case {
    const char* name;
    std::function<void()> open;            // up to the tap that asks
    std::vector<const char*> mentions;     // in the question or the detail, in English
    std::vector<const char*> zh_mentions;  // the same in Chinese
    std::function<bool()> done;            // the action's effect is in the table
    cancel_way cancel;
};

TEST_F(confirm_ui, each_action_asks_first_names_its_target_and_writes_only_when_confirmed) {
    // The gains of neighbouring bands lie 4 ids apart, so + 4 is the second band of CH3 and + 8
    // two lines on is the third band of AUX2.
    const uint16_t ch3_band = param_id(BLOCK_CHANNEL, CH3, CH_BAND_GAIN + 4);
    const uint16_t aux2_band = param_id(BLOCK_AUX, 1, AUX_BAND_GAIN + 8);
    const uint16_t ch5_gain = param_id(BLOCK_CHANNEL, 4, CH_GAIN);
    // The lambdas capture the ids above by reference, which holds because the table is used only
    // inside this test.
    const confirm_case cases[] = {
        {"eq_reset_input",
         [&] {
             nav_to(PAGE_INPUT, CH3);
             settle();
             tap(input_page_state_get()->reset);
         },
         {"Reset the EQ of CH3 \u201CKick\u201D?", "all 4 bands", "(0 dB)"},
         {"复位通道3 \u201CKick\u201D的均衡器?", "全部4个频段"},
         [&] { return param_get(ch3_band) == param_default(ch3_band); },
         BY_BUTTON},
        {"eq_reset_output",
         [&] {
             nav_to(PAGE_OUTPUT, 1);
             settle();
             tap(output_page_state_get()->reset);
         },
         {"Reset the EQ of AUX2?", "all 7 bands"},
         {"辅助输出2的均衡器?", "全部7个频段"},
         [&] { return param_get(aux2_band) == param_default(aux2_band); },
         BY_ESCAPE},
        {"channel_copy",
         [&] {
             open_settings(1);
             copy_page_state* c = copy_page_state_get();
             c->input.source->set_current(CH3);
             // A tap toggles a target. Targets still checked from an earlier round are left alone,
             // since a second tap would uncheck them and change the list the question names.
             for (QLabel* target : {c->input.targets[4], c->input.targets[5]})
                 if (!obj_checked(target)) tap(target);
             tap(c->input.copy);
         },
         {"Copy every setting of CH3 \u201CKick\u201D to CH5, CH6?", "names stay"},
         {"把通道3 \u201CKick\u201D的全部设置复制到通道5, 通道6?", "名称保留"},
         [&] { return param_get(ch5_gain) == param_get(param_id(BLOCK_CHANNEL, CH3, CH_GAIN)); },
         BY_ENTER},
        {"mode_save",
         [&] {
             open_settings(0);
             // Tiles count from 0, so tiles[4] is mode 5, the one named "Opening Act" below.
             tap(mode_page_state_get()->tiles[4]);
             tap(mode_page_state_get()->buttons[MODE_BUTTON_SAVE]);
         },
         {"mode 5 \u201COpening Act\u201D", "What mode 5 holds now is overwritten."},
         {"保存到模式5 \u201COpening Act\u201D?", "模式5中原有的设置将被覆盖."},
         [&] { return mode_op_running(); },
         BY_CLOSE},
        {"factory_reset",
         [&] {
             open_settings(4);
             tap(sys_page_state_get()->reset);
         },
         {"Restore Factory Settings?", "the 16 modes"},
         {"确认要恢复出厂设置?", "16个模式"},
         [&] { return factory_reset().overlay && factory_reset().overlay->isVisible(); },
         BY_BUTTON},
    };
    // Two languages times five actions make ten passes. The state is set up anew in each one,
    // because the confirmed half of the pass before has changed it.
    for (const char* lang : {"en", "zh-cn"})
        for (const confirm_case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " " + lang);
            lang_select(lang);
            const bool en = std::string(lang) == "en";
            strip_name_put(strip_slot(STRIP_CHANNEL, CH3), "Kick", 4);
            mode_name_put(5, "Opening Act", 11);
            // Each value starts away from what its action would produce, otherwise done() would be
            // true before anything happened. The bands sit at -6 and 4 dB where the reset gives 0,
            // and CH3's gain of 7 dB differs from CH5's 0.
            param_put(ch3_band, value_from_display(KIND_BAND_GAIN, -6));
            param_put(aux2_band, value_from_display(KIND_BAND_GAIN, 4));
            param_put(param_id(BLOCK_CHANNEL, CH3, CH_GAIN), value_from_display(KIND_GAIN, 7));
            param_put(ch5_gain, value_from_display(KIND_GAIN, 0));
            // The setup's own writes are let out first and then forgotten, so that changes()
            // counts only what the dialog causes.
            run(300);
            link.sent.clear();

            c.open();
            ASSERT_TRUE(confirm_visible());
            // A phrase may stand in either text, so both are searched as one string.
            const std::string said = question() + " " + detail();
            for (const char* m : en ? c.mentions : c.zh_mentions)
                EXPECT_NE(said.find(m), std::string::npos) << m << " not in: " << said;
            // One capitalisation per dialog: the strip pages' capitals, the settings pages'
            // title case.
            const QString action = confirm_dialog().action->text();
            // The expected spelling of Cancel follows from the action button: if its text equals
            // its own upper case, CANCEL is wanted, otherwise Cancel. Chinese has no capitals, so
            // there the text is fixed.
            const QString cancel = confirm_dialog().cancel->text();
            if (en)
                EXPECT_EQ(cancel, action == action.toUpper() ? "CANCEL" : "Cancel")
                    << action.toStdString();
            else
                EXPECT_EQ(cancel, QStringLiteral("取消"));
            // Finger-sized, and the action button marked red.
            EXPECT_GE(confirm_dialog().action->height(), 44);
            EXPECT_GE(confirm_dialog().cancel->height(), 44);
            EXPECT_EQ(confirm_dialog().action->current_background().red(), 0xF4);
            shoot(c.name);

            // Each action is cancelled in one way only. Together the five cover all four ways,
            // with the button used twice.
            switch (c.cancel) {
                case BY_BUTTON:
                    tap(confirm_dialog().cancel);
                    break;
                case BY_ESCAPE:
                    QTest::keyClick(confirm_dialog().frame, Qt::Key_Escape);
                    break;
                case BY_ENTER:  // Cancel is the default
                    QTest::keyClick(confirm_dialog().frame, Qt::Key_Return);
                    break;
                case BY_CLOSE:
                    tap(confirm_dialog().frame->close_button());
                    break;
            }
            EXPECT_FALSE(confirm_visible());
            // changes() waits before it counts, so a write that was merely delayed would show up
            // here too.
            EXPECT_EQ(changes(), 0u) << "a cancelled question writes nothing";
            // The frames alone do not prove that nothing happened: the action must not have taken
            // effect inside the program either.
            EXPECT_FALSE(c.done());

            // The same path is taken again, which also shows that a cancelled question does not
            // keep the next one from opening.
            c.open();
            ASSERT_TRUE(confirm_visible());
            tap(confirm_dialog().action);
            EXPECT_FALSE(confirm_visible());
            // Asked before changes() moves time on, because for the mode save and the factory
            // reset done() looks at something passing: an operation still running, an overlay
            // still showing.
            EXPECT_TRUE(c.done());
            // link.sent was not cleared since the cancelled round, but that round counted 0, so
            // whatever is counted here comes from the confirmed tap.
            EXPECT_GT(changes(), 0u);
            factory_reset_close();
            run(6000);  // a save or a reset ends unanswered
            toast_hide();
        }
}

// The EQ reset's question promises 0 dB: every band of every strip page defaults to it.
TEST_F(confirm_ui, the_eq_reset_returns_every_band_to_0_db_as_it_says) {
    // One row per kind of strip page: how many strips it has, the sub-id of its first band gain
    // and its number of bands.
    struct {
        int block, count, first_gain, bands;
    } pages[] = {
        {BLOCK_CHANNEL, STRIP_CHANNEL_COUNT, CH_BAND_GAIN, 4},
        {BLOCK_EFFECT, STRIP_EFFECT_COUNT, FX_BAND_GAIN, 4},
        {BLOCK_AUX, STRIP_AUX_COUNT, AUX_BAND_GAIN, 7},
    };
    for (const auto& p : pages)
        for (int i = 0; i < p.count; ++i)
            for (int b = 0; b < p.bands; ++b) {
                // Band gains are 4 ids apart: b = 1 on a channel gives CH_BAND_GAIN + 4, the id
                // the first test uses for CH3.
                const uint16_t gain = param_id(p.block, i, p.first_gain + 4 * b);
                EXPECT_EQ(value_display(KIND_BAND_GAIN, param_default(gain)), 0.0)
                    << "block " << p.block << " strip " << i << " band " << b;
            }
}

TEST_F(confirm_ui, a_copy_onto_every_channel_lists_them_all_and_the_texts_fit_the_panel) {
    // All channels get the same 31-letter name, which makes the texts as wide as possible and lets
    // the search below tell whether a name appears more than once.
    const std::string long_name(31, 'W');
    for (int k = 0; k < COPY_INPUTS; ++k)
        strip_name_put(strip_slot(STRIP_CHANNEL, k), long_name.c_str(), long_name.size());
    for (const char* lang : {"en", "zh-cn"}) {
        SCOPED_TRACE(lang);
        lang_select(lang);
        open_settings(1);
        copy_page_state* c = copy_page_state_get();
        c->input.source->set_current(CH3);
        // CH3 is checked as well although it is the source; the loop over the expected names skips
        // it.
        for (int k = 0; k < COPY_INPUTS; ++k)
            if (!obj_checked(c->input.targets[static_cast<size_t>(k)]))
                tap(c->input.targets[static_cast<size_t>(k)]);
        tap(c->input.copy);
        ASSERT_TRUE(confirm_visible());
        // Many targets go by their numbers; the source keeps its own name.
        const std::string q = question();
        // The shortened name is CONFIRM_NAME_MAX - 1 letters plus the ellipsis, which makes
        // CONFIRM_NAME_MAX characters.
        const std::string start = long_name.substr(0, CONFIRM_NAME_MAX - 1);
        EXPECT_NE(q.find(start + "\u2026"), std::string::npos) << q;  // cut at the end
        // The first and the last match are the same, so the long name stands in the question once.
        // A target listed by its name would add a second match.
        EXPECT_EQ(q.find(start), q.rfind(start)) << q;
        for (int k = 0; k < COPY_INPUTS; ++k) {
            if (k == CH3) continue;
            EXPECT_NE(q.find(strip_long_name(BLOCK_CHANNEL, k)), std::string::npos) << k;
        }
        // Every line shows: the texts lie inside the panel, above the buttons.
        const QWidget* panel = confirm_dialog().frame->panel();
        // Brings a widget's rectangle into the panel's coordinates, so that labels and buttons
        // with different parents can be compared.
        const auto in_panel = [panel](const QWidget* w) {
            return QRect(w->mapTo(panel, QPoint()), w->size());
        };
        for (const QLabel* l : {confirm_dialog().question, confirm_dialog().detail}) {
            // heightForWidth is the height the wrapped text needs at the label's present width; a
            // lower label would cut off lines.
            EXPECT_GE(l->height(), l->heightForWidth(l->width()));
            EXPECT_TRUE(panel->rect().contains(in_panel(l)));
            EXPECT_LE(in_panel(l).bottom(), in_panel(confirm_dialog().action).top());
        }
        shoot("channel_copy_all");
        // Cancelling closes the dialog, so the second language opens its own question on a page
        // that is free again.
        tap(confirm_dialog().cancel);
    }
}

TEST_F(confirm_ui, a_lock_holds_the_action_back_and_the_unlock_screen_stays_on_top) {
    nav_to(PAGE_INPUT, CH3);
    settle();
    const uint16_t band = param_id(BLOCK_CHANNEL, CH3, CH_BAND_GAIN);
    // 5 dB is not the default, so a reset that slipped through the lock would change the value
    // checked below.
    param_put(band, value_from_display(KIND_BAND_GAIN, 5));
    link.sent.clear();
    tap(input_page_state_get()->reset);
    ASSERT_TRUE(confirm_visible());
    // The mixer locks while the question is open.
    feed(MSG_PARAM_NOTIFY, pairs({{PARAM_LOCK_STATE, 1}}));
    ASSERT_TRUE(surface_locked());
    ASSERT_NE(ui_screen_pinned(), nullptr);
    EXPECT_TRUE(ui_screen_pinned()->isVisible());
    // The unlock screen lies above the question, which nothing but a key could reach now.
    QWidget* on_top = window->childAt(window->rect().center());
    // childAt returns the innermost widget at the middle of the window. Its parents are walked up
    // to the top, and the question's frame must not be among them.
    for (QWidget* w = on_top; w; w = w->parentWidget())
        EXPECT_NE(w, confirm_dialog().frame);
    // click() goes to the button itself and not to a point on the screen, so the covering unlock
    // screen cannot be what stops it. The action has to be held back by the lock.
    confirm_dialog().action->click();
    EXPECT_EQ(param_get(band), value_from_display(KIND_BAND_GAIN, 5));
    EXPECT_EQ(changes(), 0u);
    // Nothing is asked while locked.
    confirm_cancel();
    tap(input_page_state_get()->reset, {2, 2});
    // Asking directly is refused as well: the false return tells the caller that no question was
    // opened, and the action passed in does not run.
    EXPECT_FALSE(confirm_ask({"q", "d", "a", [] {}}));
    EXPECT_FALSE(confirm_visible());
}

}  // namespace
