// Undo and redo on the whole surface against the simulator: a fader dragged with the mouse and
// taken back with Ctrl+Z leaves the simulator's table as it was, and Ctrl+Shift+Z applies the
// drag again; an EQ reset undone with the global bar's undo tile comes back whole, except the
// value the mixer changed meanwhile, which stays as the mixer set it and is named in the
// notice; a dragged EQ handle (frequency and gain) is one action; nothing moves while the
// mixer is locked; Ctrl+Z in a text field is the field's own. The undo tiles are shot in both
// languages.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <string>
#include <vector>

#include "history/undo.h"
#include "pages/input_page.h"
#include "sim_surface_test.h"
#include "values/value_parse.h"
#include "widgets/confirm_dialog.h"
#include "widgets/eq_graph.h"
#include "widgets/strip_parts.h"
#include "widgets/text_entry.h"

namespace {

// Edits values on a connected surface, takes the edits back and compares whole snapshots of the
// simulator's table from before and after. settled_table() takes a snapshot once the surface has
// no write pending, and differing() reduces two of them to the ids that changed, so a stray write
// to an unrelated value shows up as well. The notice, the lit tiles and the undo count are checked
// beside it as the surface's own account of the same step. Changes made at the mixer are sent as
// simulator commands and must have arrived on the surface before undo is tried.
constexpr int ANSWER_LIMIT_MS = 3000;

// Channel index 0 is the one that notices call CH1.
uint16_t ch1(int sub) {
    return param_id(BLOCK_CHANNEL, 0, sub);
}

// Ids of two tables that differ, the level meters left out.
std::vector<int> differing(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b) {
    // Ids come out in ascending order, so expected lists must be written that way too. The loop
    // indexes the tables only if both hold PARAM_COUNT values; otherwise the result is empty, as
    // it is for equal tables.
    std::vector<int> out;
    for (int id = 0; id < PARAM_COUNT && a.size() == b.size() && a.size() == PARAM_COUNT; ++id)
        if (!param_is_volatile(id) && a[static_cast<size_t>(id)] != b[static_cast<size_t>(id)])
            out.push_back(id);
    return out;
}

class undo_e2e : public e2e::online_surface_test {
  protected:
    // The simulator's table once every write has been acknowledged (the drain paused meanwhile).
    std::vector<uint16_t> settled_table() {
        // A table read while writes are still on their way could miss the last of them. This is an
        // EXPECT because ASSERT cannot be used in a function that returns a value; after a timeout
        // the failure is recorded and the table is read anyway.
        EXPECT_TRUE(QTest::qWaitFor([] { return !writes_pending(); }, ANSWER_LIMIT_MS))
            << "writes not acknowledged";
        drain.stop();
        std::vector<uint16_t> t = sim.table();
        drain.start();
        return t;
    }
    // Ctrl alone asks for undo, Ctrl with Shift for redo. The window is made active first so that
    // the shortcut can reach it.
    void key(Qt::KeyboardModifiers mods) {
        surface.window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(surface.window()));
        QTest::keyClick(surface.window(), Qt::Key_Z, mods);
    }
    // The knob's centre is taken once, before the press, and every move is measured from it, as
    // the knob itself travels. With dy = 80 there are eight moves, 10 to 80 pixels up, and the
    // release is at the last of them. dy should be a multiple of 10, or the release makes a
    // further jump.
    void drag_fader_up(fader* f, int dy) {
        const QPoint knob = e2e::knob_centre(f);
        widget_test::press(f, knob);
        for (int k = 10; k <= dy; k += 10) {
            widget_test::move(f, knob - QPoint(0, k));
            QTest::qWait(30);  // a hand's pace: the writes leave while it moves
        }
        widget_test::release(f, knob - QPoint(0, dy));
    }
    std::string notice() const {
        return toast_visible() ? toast_label()->text().toStdString() : std::string();
    }
};

TEST_F(undo_e2e, a_drag_taken_back_with_ctrl_z_leaves_the_mixer_as_before_and_redo_repeats_it) {
    ASSERT_TRUE(surface.show_layer(0));
    fader* f = surface.strip(STRIP_CHANNEL, 0)->strip_fader();
    const uint16_t id = ch1(CH_FADER);
    global_bar* bar = global_bar_get();
    EXPECT_FALSE(bar->undo_shown_lit()) << "nothing done yet";
    const std::vector<uint16_t> before = settled_table();
    const int32_t shown_before = f->value();

    drag_fader_up(f, 80);
    const uint16_t dragged = param_get(id);
    const std::vector<uint16_t> after_drag = settled_table();
    // Fatal, because the rest of the test relies on the drag having changed this one value and
    // nothing else.
    ASSERT_EQ(differing(before, after_drag), std::vector<int>{id});
    EXPECT_EQ(undo_count(), 1) << "the whole drag is one action";
    EXPECT_TRUE(bar->undo_shown_lit());
    EXPECT_FALSE(bar->redo_shown_lit());
    save_shot("undo_tile_lit_en");

    ASSERT_NO_FATAL_FAILURE(key(Qt::ControlModifier));
    // settled_table() also gives the undo time to reach the simulator, so the fader and the notice
    // are looked at after it.
    EXPECT_TRUE(differing(before, settled_table()).empty()) << "the mixer is as before the drag";
    EXPECT_EQ(f->value(), shown_before) << "the fader shows it";
    EXPECT_EQ(notice(), "Undone: CH1 FADER");
    EXPECT_FALSE(bar->undo_shown_lit());
    EXPECT_TRUE(bar->redo_shown_lit());

    ASSERT_NO_FATAL_FAILURE(key(Qt::ControlModifier | Qt::ShiftModifier));
    const std::vector<uint16_t> redone = settled_table();
    // Compared with the table after the drag, not the one before: redo has to bring back the
    // dragged state exactly.
    EXPECT_EQ(differing(after_drag, redone), std::vector<int>{});
    EXPECT_EQ(redone[id], dragged);
    EXPECT_EQ(notice(), "Redone: CH1 FADER");

    // Nothing left to apply again: the tile says so and nothing is sent.
    ASSERT_NO_FATAL_FAILURE(key(Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_EQ(notice(), "Nothing to redo.");
    EXPECT_FALSE(writes_pending());
}

TEST_F(undo_e2e, an_undone_eq_reset_leaves_the_value_the_mixer_changed_since_and_names_it) {
    // A shaped equaliser on channel 1, set at the mixer.
    const uint16_t gain2 = ch1(CH_BAND_GAIN + 4), freq3 = ch1(CH_BAND_FREQ + 8),
                   gain4 = ch1(CH_BAND_GAIN + 12);
    const uint16_t boost = value_from_display(KIND_BAND_GAIN, 6.0),
                   presence = value_from_display(KIND_BAND_FREQ, 2000.0),
                   cut = value_from_display(KIND_BAND_GAIN, -4.0),
                   moved = value_from_display(KIND_BAND_FREQ, 5000.0);
    sim.command("set " + std::to_string(gain2) + " " + std::to_string(boost) + " " +
                std::to_string(freq3) + " " + std::to_string(presence) + " " +
                std::to_string(gain4) + " " + std::to_string(cut));
    // gain4 is the last pair of the command, so its arrival stands for all three.
    ASSERT_TRUE(QTest::qWaitFor([&] { return param_get(gain4) == cut; }, ANSWER_LIMIT_MS));
    ASSERT_TRUE(surface.show_layer(0));
    widget_test::click(surface.strip(STRIP_CHANNEL, 0)->enter_button());
    QCoreApplication::processEvents();
    input_page_state* st = input_page_state_get();
    ASSERT_NE(st, nullptr);
    const std::vector<uint16_t> shaped = settled_table();

    widget_test::click(st->reset);
    widget_test::click(confirm_dialog().action);
    const std::vector<uint16_t> reset = settled_table();
    // Bands lie four ids apart, so offsets 4, 8 and 12 are bands 2, 3 and 4. Only the shaped
    // values differ, which means the other EQ values already stood where the reset puts them.
    ASSERT_EQ(differing(shaped, reset), (std::vector<int>{gain2, freq3, gain4}));
    EXPECT_EQ(undo_count(), 1) << "the reset is one action";

    // Someone at the mixer moves band 3's frequency afterwards.
    sim.command("set " + std::to_string(freq3) + " " + std::to_string(moved));
    // The surface has to know of the mixer's change before the click, or undo could not tell that
    // the value has moved on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return param_get(freq3) == moved; }, ANSWER_LIMIT_MS));

    widget_test::click(global_bar_get()->undo_tile());
    const std::vector<uint16_t> undone = settled_table();
    // Against the shaped table, the gains are back at 6.0 and -4.0, while band 3 stays at the
    // mixer's 5000 instead of returning to 2000.
    EXPECT_EQ(differing(shaped, undone), std::vector<int>{freq3}) << "only the mixer's change";
    EXPECT_EQ(undone[freq3], moved) << "not overwritten";
    EXPECT_EQ(undone[gain2], boost);
    EXPECT_EQ(undone[gain4], cut);
    EXPECT_EQ(notice(),
              "Undone: EQ reset. Changed on the mixer since, left as they are: CH1 "
              "EQ3 Freq");
    save_shot("undo_skip_notice_en");
}

TEST_F(undo_e2e, a_dragged_eq_handle_is_one_action_for_its_frequency_and_gain) {
    ASSERT_TRUE(surface.show_layer(0));
    widget_test::click(surface.strip(STRIP_CHANNEL, 0)->enter_button());
    QCoreApplication::processEvents();
    input_page_state* st = input_page_state_get();
    ASSERT_NE(st, nullptr);
    QTest::qWait(50);  // layouts settle
    const std::vector<uint16_t> before = settled_table();
    // Bands count from 0, so band(1) is the one the notice calls EQ2, and its ids have the offset
    // 4.
    eq_band* band = st->graph->band(1);
    const eq_point c = st->graph->handle_center(*band);
    const QPoint from(static_cast<int>(c.x), static_cast<int>(c.y));
    widget_test::press(st->graph, from);
    // Eight steps go right and up together, so frequency and gain both change; the last, at k = 8,
    // is (64, -48), where the button is released.
    for (int k = 1; k <= 8; ++k) {
        widget_test::move(st->graph, from + QPoint(8 * k, -6 * k));
        QTest::qWait(30);
    }
    widget_test::release(st->graph, from + QPoint(64, -48));
    const std::vector<uint16_t> dragged = settled_table();
    ASSERT_EQ(differing(before, dragged),
              (std::vector<int>{ch1(CH_BAND_FREQ + 4), ch1(CH_BAND_GAIN + 4)}));
    EXPECT_EQ(undo_count(), 1);
    widget_test::click(global_bar_get()->undo_tile());
    EXPECT_TRUE(differing(before, settled_table()).empty());
    // The notice names the frequency alone, although the gain was taken back with it.
    EXPECT_EQ(notice(), "Undone: CH1 EQ2 Freq");
}

TEST_F(undo_e2e, ctrl_z_in_a_text_field_undoes_the_typing_not_the_mixer) {
    ASSERT_TRUE(surface.show_layer(0));
    channel_strip* strip = surface.strip(STRIP_CHANNEL, 0);
    // The drag leaves an action that Ctrl+Z would take back if the key got past the text field.
    drag_fader_up(strip->strip_fader(), 40);
    const std::vector<uint16_t> dragged = settled_table();
    // The callback does nothing, so the entry only supplies an editor that holds "Vox".
    text_entry_begin([](QWidget*, uint16_t, int, void*, const char*) {}, std::nullopt, strip, 0, 0,
                     nullptr, "Vox");
    QLineEdit* edit = text_entry_editor();
    ASSERT_NE(edit, nullptr);
    surface.window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(surface.window()));
    edit->setFocus();
    // End drops any selection and puts the cursor last, so that "x" is appended and does not
    // replace the text.
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClicks(edit, "x");
    ASSERT_EQ(edit->text().toStdString(), "Voxx");
    QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(edit->text().toStdString(), "Vox");
    EXPECT_EQ(undo_count(), 1) << "the drag is still there to undo";
    EXPECT_TRUE(differing(dragged, settled_table()).empty());
    text_entry_cancel();
}

TEST_F(undo_e2e, undo_is_refused_while_the_mixer_is_locked) {
    ASSERT_TRUE(surface.show_layer(0));
    fader* f = surface.strip(STRIP_CHANNEL, 0)->strip_fader();
    drag_fader_up(f, 40);
    const std::vector<uint16_t> dragged = settled_table();
    sim.command("set " + std::to_string(PARAM_LOCK_STATE) + " 1");
    // Undo is refused on the surface's own knowledge of the lock, so that must have arrived before
    // the key is pressed.
    ASSERT_TRUE(QTest::qWaitFor([] { return surface_locked(); }, ANSWER_LIMIT_MS));
    ASSERT_NO_FATAL_FAILURE(key(Qt::ControlModifier));
    EXPECT_EQ(notice(), "The surface is locked: nothing is undone.");
    EXPECT_FALSE(writes_pending());
    // The lock was set after the first snapshot, so its id is expected in the difference; the
    // dragged level must not be.
    EXPECT_EQ(differing(dragged, settled_table()), std::vector<int>{PARAM_LOCK_STATE})
        << "only the lock itself";
    EXPECT_EQ(undo_count(), 1) << "kept for after the unlock";
}

// The same fixture with the surface in Chinese, so that the tile and the notice can be compared in
// that language.
class undo_e2e_zh : public undo_e2e {
  protected:
    const char* surface_lang() const override { return "zh-cn"; }
};

TEST_F(undo_e2e_zh, the_undo_tiles_and_the_skip_notice_read_in_chinese) {
    ASSERT_TRUE(surface.show_layer(0));
    global_bar* bar = global_bar_get();
    auto* label = bar->undo_tile()->findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text().toStdString(), "撤销");
    drag_fader_up(surface.strip(STRIP_CHANNEL, 1)->strip_fader(), 60);
    // Called for its wait only: the drag's writes must be acknowledged before the mixer sets its
    // own value over them.
    settled_table();
    EXPECT_TRUE(bar->undo_shown_lit());
    save_shot("undo_tile_lit_zh");
    sim.command("set " + std::to_string(param_id(BLOCK_CHANNEL, 1, CH_FADER)) + " 33968");
    ASSERT_TRUE(QTest::qWaitFor(
        [] { return param_get(param_id(BLOCK_CHANNEL, 1, CH_FADER)) == 33968; }, ANSWER_LIMIT_MS));
    widget_test::click(bar->undo_tile());
    // The drag's single value was changed at the mixer, so there is nothing left to undo and the
    // notice says so, instead of listing an exception after "Undone".
    EXPECT_EQ(notice(), "未撤销, 调音台上已改变: 通道2 推子");
    // Counts are not negative, so a sum of 0 means both are 0: the action is dropped, not moved
    // over to redo.
    EXPECT_EQ(undo_count() + redo_count(), 0) << "nothing of it left to take back or repeat";
    save_shot("undo_skip_notice_zh");
}

}  // namespace
