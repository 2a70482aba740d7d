// The player page of the whole surface against the simulator's media module over loopback
// UDP: the scan lists the virtual disk, songs play, the disk is pulled, another client takes
// the player. Screenshots land in <build>/e2e_shots/.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QTimer>
#include <string>
#include <vector>

#include "kit/stack_view.h"
#include "kit/ui_kit_overlays.h"
#include "media/headphone_popup.h"
#include "media/media_scanner.h"
#include "media/player_page.h"
#include "sim_surface_test.h"
#include "widgets/drop_down.h"
#include "widgets/image_view.h"
#include "widgets/text_list.h"

namespace {

// Each test acts as a user on the page or as the simulator through sim.command, then judges the
// outcome from two sides: the page's own state, polled while the event loop runs, and the
// simulator's media lines, collected as they arrive. All but the headphone test begin with
// open_and_scan, so they start from a finished scan. The collected lines pile up across steps, so
// a test that counts them empties the list just before the action it measures.
constexpr int SCAN_LIMIT_MS = 30000;
// The sum of the folder counts the first test expects: 1 + 50 + 40 + 10 + 10 + 5 + 5 = 121.
constexpr int SIM_SONGS = 121;

class media_e2e : public e2e::online_surface_test {
  protected:
    void sim_line(const std::string& line) override {
        if (line.find("media:") != std::string::npos) media_lines.push_back(line);
    }

    // The media tile of the global bar, tapped; then the scan the module's song total starts.
    player_page_state* open_and_scan() {
        widget_test::click(global_bar_get()->media_tile());
        player_page_state* st = player_page_state_get();
        EXPECT_NE(st, nullptr);
        if (!st) return nullptr;
        const bool done = QTest::qWaitFor(
            [st] { return !media_is_scanning() && st->scanned_count == SIM_SONGS; }, SCAN_LIMIT_MS);
        EXPECT_TRUE(done) << "found " << media_song_count() << ", browser " << st->scanned_count;
        return st;
    }
    // Lines "media: play N" the simulator printed since the last call.
    std::vector<std::string> plays() {
        std::vector<std::string> out;
        for (const std::string& l : media_lines)
            if (l.find("media: play ") != std::string::npos)
                out.push_back(l.substr(l.find("play ")));
        media_lines.clear();
        return out;
    }
    // A tap on the mode drop-down, then on entry i of its list.
    void pick_mode(player_page_state* st, int i) {
        widget_test::click(st->mode_dropdown);
        QCoreApplication::processEvents();
        ASSERT_TRUE(st->mode_dropdown->is_open());
        widget_test::click(st->mode_dropdown->list(), st->mode_dropdown->entry_rect(i).center());
        QCoreApplication::processEvents();
    }
    void tap_row(text_list* l, int i) {
        widget_test::click(l, QPoint(40, i * PLAYER_ROW_HEIGHT + PLAYER_ROW_HEIGHT / 2));
        QCoreApplication::processEvents();
    }

    std::vector<std::string> media_lines;
};

TEST_F(media_e2e, the_scan_lists_the_whole_disk_and_a_chosen_song_plays) {
    player_page_state* st = open_and_scan();
    ASSERT_NE(st, nullptr);
    std::vector<std::string> rows;
    int songs = 0;
    for (int i = 0; i < st->folder_list->count(); ++i) {
        const text_row* r = st->folder_list->row(i);
        rows.push_back((r->text + r->suffix).toStdString());
        // Row i of the list and folders[i] must describe the same folder.
        songs += static_cast<int>(st->folders[static_cast<size_t>(i)]->songs.size());
    }
    // The literal is split after \x89 because a hex escape takes in every hex digit that follows,
    // and the "c" of "clats" is one.
    EXPECT_EQ(rows, (std::vector<std::string>{"ROOT(1)", "Pop(50)", "Rock(40)",
                                              "\xC3\x89"
                                              "clats(10)",
                                              "Live(10)", "Encore(5)", "Level 3(5)"}));
    EXPECT_EQ(songs, SIM_SONGS);
    EXPECT_EQ(media_live_nodes(), 0);
    EXPECT_EQ(st->scanned_label->text(), QString::number(SIM_SONGS));

    // Three songs of "Éclats" chosen within a second: only the last is played.
    tap_row(st->folder_list, 3);
    ASSERT_FALSE(st->file_list->isHidden());
    // Called only to empty the list, so that plays from before the three taps are not counted.
    plays();
    for (int i : {0, 1, 5}) {
        tap_row(st->file_list, i);
        QTest::qWait(200);
    }
    // The row's user pointer carries the song id itself as an integer, not an address to follow.
    const uint32_t last_id =
        static_cast<uint32_t>(reinterpret_cast<uintptr_t>(st->file_list->row(5)->user));
    ASSERT_TRUE(QTest::qWaitFor([&] { return st->playing; }, 5000)) << "the song never played";
    // Leaves time for a surplus play line to arrive; the exact comparison below then fails on it.
    QTest::qWait(300);
    EXPECT_EQ(plays(), (std::vector<std::string>{"play " + std::to_string(last_id)}));
    EXPECT_EQ(st->play_button->source(), "res/media/png_icon_pause.png");
    ASSERT_TRUE(QTest::qWaitFor([&] { return st->playing_id == last_id; }, 3000));
    EXPECT_EQ(text_list_selected(st->file_list), 5);
    save_shot("media_playing_nested_folder");

    // Pause from the transport, as a user would.
    widget_test::click(st->play_button);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !st->playing; }, 3000));
}

TEST_F(media_e2e, pulling_the_disk_empties_the_browser_and_putting_it_back_scans_again) {
    player_page_state* st = open_and_scan();
    ASSERT_NE(st, nullptr);
    sim.command("media pull");
    EXPECT_TRUE(QTest::qWaitFor([&] { return st->folder_list->count() == 0; }, 4000));
    EXPECT_EQ(st->scanned_label->text(), "0");
    // An absence can't be waited for, so a scan wrongly started gets this long to show itself.
    QTest::qWait(1500);
    EXPECT_FALSE(media_is_scanning()) << "no scan without a disk";
    sim.command("media plug");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !media_is_scanning() && st->scanned_count == SIM_SONGS; }, SCAN_LIMIT_MS));
}

TEST_F(media_e2e, another_clients_lock_shows_the_notice_and_the_buttons_do_nothing) {
    player_page_state* st = open_and_scan();
    ASSERT_NE(st, nullptr);
    // Makes the loss of the lock below a real change, not a state that held from the start.
    ASSERT_TRUE(player_lock_held());
    sim.command("media lock other");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !st->busy_overlay->isHidden(); }, 4000));
    EXPECT_FALSE(player_lock_held());
    save_shot("media_busy_notice");
    media_lines.clear();
    // Aimed at the play button while the notice is up; the page change expected below shows that
    // the notice took the tap.
    widget_test::click(st->play_button);
    QTest::qWait(500);
    EXPECT_EQ(current_page_id(), PAGE_HOME_LAYER) << "a tap on the notice leaves the page";
    // The prefix stops at "p", so it catches "media: play" and any other media line starting with
    // that letter.
    for (const std::string& l : media_lines)
        EXPECT_EQ(l.find("media: p"), std::string::npos) << l;
    // Coming back while the other client still holds it shows the notice at once.
    widget_test::click(global_bar_get()->media_tile());
    // Checked without a wait: the notice has to come from what the surface already knows, not from
    // a new answer.
    EXPECT_FALSE(st->busy_overlay->isHidden());
    sim.command("media lock free");
    QTest::qWait(1500);
    // The page is left and entered again because the lock is expected back on entry; the test does
    // not ask the notice to vanish by itself.
    widget_test::click(global_bar_get()->home_tile());
    widget_test::click(global_bar_get()->media_tile());
    EXPECT_TRUE(st->busy_overlay->isHidden());
    EXPECT_TRUE(player_lock_held());
}

TEST_F(media_e2e, a_mode_picked_on_the_surface_switches_the_module) {
    player_page_state* st = open_and_scan();
    ASSERT_NE(st, nullptr);
    pick_mode(st, 1);  // recorder
    ASSERT_TRUE(QTest::qWaitFor([] { return media_play_device() == MEDIA_RECORDER; }, 4000));
    QTest::qWait(3200);  // past the guard: the module's own reports rule again
    EXPECT_EQ(stack_view_visible_index(st->panels), 1);
    widget_test::click(st->record_button);
    ASSERT_TRUE(QTest::qWaitFor([] { return player_recording(); }, 4000));
    save_shot("media_recorder_recording");
    widget_test::click(st->record_button);
    ASSERT_TRUE(QTest::qWaitFor([] { return !player_recording(); }, 4000));
    ASSERT_TRUE(toast_visible()) << "the save is confirmed";
    EXPECT_TRUE(toast_label()->text().startsWith("Recording saved! Length "))
        << toast_label()->text().toStdString();
    save_shot("media_recorder_saved");
    // A take whose disk is pulled is lost, and the page says so.
    QTest::qWait(3200);
    widget_test::click(st->record_button);
    ASSERT_TRUE(QTest::qWaitFor([] { return player_recording(); }, 4000));
    sim.command("media pull");
    ASSERT_TRUE(QTest::qWaitFor([] { return !player_recording(); }, 4000));
    ASSERT_TRUE(toast_visible());
    EXPECT_EQ(toast_label()->text(), "Recording stopped: the USB disk was removed!");
    sim.command("media plug");
    // The saved take is a new file: back in the player, the module's total differs and a new
    // scan finds it.
    pick_mode(st, 0);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !media_is_scanning() && st->scanned_count == SIM_SONGS + 1; }, SCAN_LIMIT_MS));
    EXPECT_EQ(st->folder_list->row(st->folder_list->count() - 1)->text, "RECORD");
}

TEST_F(media_e2e, a_headphone_change_at_the_mixer_pops_up_over_any_page) {
    ASSERT_TRUE(surface.show_layer(0));
    sim.command("set 2053 1100");
    // The null test comes first because the popup may not exist before the first change; the wait
    // for hiding can omit it.
    ASSERT_TRUE(
        QTest::qWaitFor([] { return headphone_popup() && headphone_popup()->isVisible(); }, 3000));
    EXPECT_EQ(headphone_popup_label()->text(), "Phone: -10.0dB");
    save_shot("media_headphone_popup");
    EXPECT_TRUE(QTest::qWaitFor([] { return !headphone_popup()->isVisible(); }, 4000))
        << "hidden 2 s after the last change";
}

}  // namespace
