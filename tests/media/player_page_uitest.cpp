// The player and recorder page in the program's main column, fed by media frames as the
// module sends them and driven with real clicks and keys. Screenshots land in
// <build>/media_shots/.
#include <QLabel>
#include <QTest>
#include <map>
#include <string>
#include <vector>

#include "media/headphone_popup.h"
#include "media/listing_packet.h"
#include "media/media_scanner.h"
#include "media/player_page.h"
#include "pages/home_fixture.h"
#include "protocol/messages.h"
#include "protocol/outbound.h"
#include "widgets/disc.h"
#include "widgets/drop_down.h"
#include "widgets/image_view.h"
#include "widgets/text_list.h"

namespace {

using namespace home_test;
using bytes = std::vector<uint8_t>;

// Takes the place of the real link: it receives nothing and records what is sent. The bytes are
// copied, so the record stays valid after the sender reuses its buffer.
struct capture_link : protocol_io {
    std::vector<bytes> sent;
    int receive(ring_buffer*) override { return 0; }
    void send(const uint8_t* f, int len) override { sent.emplace_back(f, f + len); }
    void peer_clear() override {}
};

using media_test::listing;

// A small disk: ids 1.. in this order; folders list their children.
struct test_entry {
    uint32_t id;
    // The id of the folder that holds the entry; 0 is the root.
    uint32_t parent;
    bool file;
    std::string name;
};
// Six files and two folders. Inner lies within Pop, so the scan has to go down two levels. The six
// files match the song total that scanned_page() announces.
const std::vector<test_entry> DISK = {
    {1, 0, true, "Intro.mp3"},   {2, 0, false, "Pop"},       {3, 2, true, "Pop 1.mp3"},
    {4, 2, true, "Pop 2.mp3"},   {5, 2, true, "Pop 3.mp3"},  {6, 2, false, "Inner"},
    {7, 6, true, "Deep 1.flac"}, {8, 6, true, "Deep 2.wav"},
};

class player_ui : public home_screen {
  protected:
    // The link is in place before the media module starts, so a command sent from that point on is
    // recorded.
    void SetUp() override {
        home_screen::SetUp();
        protocol_io_set(&link);
        media_init();
        player_page_register();
    }

    // Fills the payload with zeros to 12 bytes, or cuts it there, and wraps it as a frame. With
    // three bytes in front and two behind, that makes 17, well within the buffer of 32.
    void media(bytes p) {
        p.resize(12, 0);
        bytes f(32);
        f.resize(static_cast<size_t>(frame_build(f.data(), 32, MSG_MEDIA, p.data(), 12)));
        media_on_frame(f.data(), static_cast<int>(f.size()));
    }
    // A status frame: attached, source, sub-state, then the progress bytes 5..11.
    void status(int attached, int device, int sub, bytes rest = {}) {
        // Bytes 3 and 4 stay zero, so rest starts at byte 5. For a song it holds the total and the
        // song number, two bytes each with the low one first, then minutes, seconds and a flag
        // byte: 6, 0, 3, 0, 1, 5, 0x10 is song 3 of 6 at 1:05, an MP3.
        bytes p = {static_cast<uint8_t>(attached), static_cast<uint8_t>(device),
                   static_cast<uint8_t>(sub), 0, 0};
        p.insert(p.end(), rest.begin(), rest.end());
        media(p);
    }
    // Cuts a listing packet into pieces of at most 10 bytes, since the marker 0x82 and the length
    // take two of the 12. A packet of 23 bytes goes out as 10, 10 and 3. The length byte matters
    // for the last piece, which media() fills up with zeros.
    void feed_packet(const bytes& p) {
        for (size_t at = 0; at < p.size(); at += 10) {
            bytes chunk = {0x82, static_cast<uint8_t>(std::min<size_t>(10, p.size() - at))};
            chunk.insert(chunk.end(), p.begin() + static_cast<long>(at),
                         p.begin() + static_cast<long>(at + chunk[1]));
            media(chunk);
        }
    }
    // Time passes for the page's timers and the module's tick together.
    void run(uint32_t ms) {
        // Steps of 10 ms, with the module's tick ahead of the page's timers, so the page sees the
        // module's new state within the same step.
        for (uint32_t t = 0; t < ms; t += 10) {
            clock.advance(10);
            media_tick();
            ui_timer_handler();
        }
        settle();
    }
    // Returns the payloads of the media commands sent since the last call and forgets all recorded
    // frames, those of other types included. Tests also call it without using the result, to drop
    // what was sent before the step they check.
    std::vector<bytes> commands() {
        std::vector<bytes> out;
        for (const bytes& f : link.sent)
            if (f.size() > 5 && f[2] == MSG_MEDIA_CMD) out.emplace_back(f.begin() + 3, f.end() - 2);
        link.sent.clear();
        return out;
    }
    // The disk answers every listing request until the scan ends.
    void serve_disk(const std::vector<test_entry>& disk = DISK) {
        // Kept across rounds, because a request for a further entry carries just an index and
        // refers to the folder opened last.
        uint32_t folder = 0;
        // The limit of 500 rounds, 5 s on the test clock, ends the loop even if the scan does not
        // end.
        for (int k = 0; k < 500 && media_is_scanning(); ++k) {
            for (const bytes& c : commands()) {
                size_t index = 0;
                // A command of 9 bytes with 0x02 at byte 6 opens a folder. Its id comes as two
                // 16-bit words, the high word first but the low byte first within each, so folder
                // 6 has its 6 in byte 3. The index stays 0, so opening is answered with the first
                // entry. A command of 6 bytes asks for the entry at the index in its first two
                // bytes.
                if (c.size() == 9 && c[6] == 0x02)
                    folder =
                        uint32_t{c[1]} << 24 | uint32_t{c[0]} << 16 | uint32_t{c[4]} << 8 | c[3];
                else if (c.size() == 6)
                    index = static_cast<size_t>(c[0] | c[1] << 8);
                else
                    continue;
                std::vector<const test_entry*> list;
                for (const test_entry& e : disk)
                    if (e.parent == folder) list.push_back(&e);
                // An empty folder still needs an answer, a packet of another kind with the end
                // flag 0x40. An index past the end of the list gets none.
                if (list.empty()) {
                    feed_packet(listing(2, 0, 0x40, 0, ""));
                } else if (index < list.size()) {
                    const test_entry& e = *list[index];
                    // 0x01 marks a file and 0x40 the last entry of the folder. Deep 2.wav, the
                    // last in Inner, gets 0x41; Inner itself, the last in Pop, gets 0x40.
                    const uint8_t flags =
                        (e.file ? 0x01 : 0) | (index + 1 == list.size() ? 0x40 : 0);
                    feed_packet(listing(1, static_cast<uint16_t>(index + 1), flags, e.id, e.name));
                }
            }
            // Gives the module time to take the answer and send its next request, which the next
            // round picks up.
            run(10);
        }
    }
    // Opens the page through the global bar's media tile.
    player_page_state* open() {
        tap(bar->media_tile());
        settle();
        return player_page_state_get();
    }
    // Settles first so that the picture shows the current state, and returns the image for tests
    // that look at its pixels.
    QImage shot(const char* name) {
        settle();
        const QString dir = QStringLiteral(QX_BINARY_DIR "/media_shots");
        QDir().mkpath(dir);
        const QImage img = window->grab().toImage();
        EXPECT_TRUE(img.save(dir + "/" + name + ".png"));
        return img;
    }
    // Opens the mode drop-down with a tap and taps entry i of its list.
    void pick(player_page_state* st, int i) {
        tap(st->mode_dropdown);
        settle();
        ASSERT_TRUE(st->mode_dropdown->is_open());
        // The entry's rectangle is relative to the opened list and not to the box, so the tap goes
        // to the list.
        tap(st->mode_dropdown->list(), st->mode_dropdown->entry_rect(i).center());
        settle();
    }
    // A tap on row i of a list.
    void tap_row(text_list* l, int i) {
        // Aims at the middle of the row, counted from the top of the widget, so this holds for a
        // list that is not scrolled.
        tap(l, QPoint(40, i * PLAYER_ROW_HEIGHT + PLAYER_ROW_HEIGHT / 2));
        settle();
    }
    std::vector<std::string> rows(text_list* l) {
        std::vector<std::string> out;
        for (int i = 0; i < l->count(); ++i)
            out.push_back((l->row(i)->text + l->row(i)->suffix).toStdString());
        return out;
    }
    // Starts a scan as the module's song total does, and answers it.
    player_page_state* scanned_page(const std::vector<test_entry>& disk = DISK) {
        // The first status has no song total, so the page opens without a scan and its opening
        // commands can be dropped. The total in the second status is what starts the scan.
        status(2, 2, 1);
        player_page_state* st = open();
        commands();
        status(2, 2, 1, {6, 0});  // six songs on the disk: the browser holds none yet
        settle();
        EXPECT_TRUE(media_is_scanning());
        EXPECT_FALSE(st->scan_box->isHidden()) << "the scan box shows while scanning";
        serve_disk(disk);
        return st;
    }

    capture_link link;
};

TEST_F(player_ui, the_panel_and_the_drop_down_follow_the_module) {
    status(2, 2, 1);
    player_page_state* st = open();
    ASSERT_NE(st, nullptr);
    ASSERT_EQ(st->mode_dropdown->count(), 4) << "no USB AUDIO, no COAX in the drop-down";
    EXPECT_EQ(st->mode_dropdown->item_text(3), "OPTICAL");
    struct row {
        int device, sub, panel;
        const char* text;
        const char* shot;
    };
    // The source alone does not settle the panel: source 10 is the optical input with sub-state 2
    // and the coaxial one with 0. Source 0, none at all, falls back to the player panel. USB AUDIO
    // and COAX have panels although the user cannot pick them from the list.
    const row rows[] = {
        {2, 1, 0, "PLAYER", "mode_usb_player"},
        {5, 1, 1, "RECORDER", "mode_recorder"},
        {6, 0, 2, "BLUETOOTH", "mode_bluetooth"},
        {9, 0, 3, "USB AUDIO", "mode_usb_audio"},
        {10, 2, 4, "OPTICAL", "mode_optical"},
        {10, 0, 5, "COAX", "mode_coaxial"},
        {0, 0, 0, "PLAYER", nullptr},
    };
    run(PLAYER_MODE_GUARD_MS);  // the page's own mode pick on entry is no longer held
    for (const row& r : rows) {
        status(2, r.device, r.sub);
        settle();
        EXPECT_EQ(stack_view_visible_index(st->panels), r.panel) << r.text;
        EXPECT_EQ(st->mode_dropdown->shown_text(), r.text);
        if (r.shot) shot(r.shot);
    }
}

TEST_F(player_ui, a_mode_picked_by_the_user_is_held_for_3_s_against_old_status) {
    status(2, 2, 1);
    player_page_state* st = open();
    run(PLAYER_MODE_GUARD_MS);
    commands();
    pick(st, 1);  // "RECORDER"
    pick(st, 2);  // "BLUETOOTH"
    const auto sent = commands();
    ASSERT_FALSE(sent.empty());
    // The last command is the one that counts, since the first pick sent its own.
    EXPECT_EQ(sent.back(), (bytes{0x00, 0x00, 0xC7}));
    run(2500);
    status(2, 2, 1);  // the module has not switched yet
    settle();
    EXPECT_EQ(st->mode_dropdown->shown_text(), "BLUETOOTH");
    EXPECT_EQ(stack_view_visible_index(st->panels), 2);
    // That makes 3100 ms since the pick, just past the hold. The same status that was ignored at
    // 2500 ms now switches the page back.
    run(600);
    status(2, 2, 1);
    settle();
    EXPECT_EQ(st->mode_dropdown->shown_text(), "PLAYER") << "after 3 s the module rules";
}

TEST_F(player_ui, the_mode_list_opens_below_its_box_and_the_same_tap_picks_the_same_mode) {
    struct language {
        const char* name;
        std::vector<std::string> entries;
    };
    const language languages[] = {
        {"en", {"PLAYER", "RECORDER", "BLUETOOTH", "OPTICAL"}},
        {"zh-cn", {"U盘播放", "录音", "蓝牙", "光纤"}},
    };
    // USB player, recorder, Bluetooth, optical input (S/PDIF input 2).
    const std::vector<bytes> selects = {{0, 0, 0xA8}, {0, 0, 0xC8}, {0, 0, 0xC7}, {3, 0, 0xC3}};
    status(2, 2, 1);
    for (const language& lang : languages) {
        SCOPED_TRACE(lang.name);
        lang_select(lang.name);
        // Leaves the page and opens it again, so that it is entered in the new language. The hold
        // that starts on entry has to run out before the status can put the box back on the first
        // entry.
        tap(bar->home_tile());
        settle();
        player_page_state* st = open();
        ASSERT_NE(st, nullptr);
        drop_down* box = st->mode_dropdown;
        run(PLAYER_MODE_GUARD_MS);
        status(2, 2, 1);
        settle();
        ASSERT_EQ(box->count(), 4);
        // Every entry shows whole in the closed box, which says it is a list (its chevron).
        for (int i = 0; i < box->count(); ++i) {
            EXPECT_EQ(box->item_text(i).toStdString(), lang.entries[static_cast<size_t>(i)]);
            // Text may use the width up to the chevron less one pad in front of it and one behind
            // it.
            const int room = box->chevron_rect().left() - 2 * DROP_DOWN_TEXT_PAD;
            EXPECT_LE(box->fontMetrics().horizontalAdvance(box->item_text(i)), room)
                << box->item_text(i).toStdString();
        }
        EXPECT_GE(box->height(), 44);
        shot((std::string("dropdown_closed_") + lang.name).c_str());
        // Widget rectangles are relative to their own parents. Box, list and bar are all mapped to
        // the window before they are compared.
        const QRect bar_rect(bar->mapTo(window.get(), QPoint(0, 0)), bar->size());
        // Stays null until the first opening, which sets the reference for this language. A list
        // that moved with the current entry would fail from the second opening on.
        QRect place;
        // The second round starts with the last entry current, so the first entry is also picked
        // from the far end of the list.
        for (int round = 0; round < 2; ++round) {
            for (int i = 0; i < box->count(); ++i) {
                SCOPED_TRACE(testing::Message() << "round " << round << " entry " << i);
                commands();
                tap(box);
                settle();
                ASSERT_TRUE(box->is_open());
                const QRect list(box->list()->mapTo(window.get(), QPoint(0, 0)),
                                 box->list()->size());
                if (place.isNull()) {
                    place = list;
                    shot((std::string("dropdown_open_") + lang.name).c_str());
                }
                EXPECT_EQ(list, place) << "the list opens in one place";
                EXPECT_FALSE(list.intersects(bar_rect)) << "the list stays off the global bar";
                EXPECT_TRUE(window->rect().contains(list));
                const QRect b(box->mapTo(window.get(), QPoint(0, 0)), box->size());
                // QRect::bottom() is the last row inside the rectangle, so a list that starts
                // right under the box passes: a box at 10 with a height of 44 ends at 53, and the
                // list may start at 54.
                EXPECT_GT(list.top(), b.bottom()) << "below the box";
                EXPECT_GE(box->entry_rect(i).height(), 44);
                tap(window.get(), box->list()->mapTo(window.get(), box->entry_rect(i).center()));
                settle();
                EXPECT_FALSE(box->is_open());
                EXPECT_EQ(box->current(), i);
                // The list leaves out USB AUDIO, which is panel 3, so its fourth entry belongs to
                // panel 4.
                EXPECT_EQ(stack_view_visible_index(st->panels), i == 3 ? 4 : i);
                const auto sent = commands();
                ASSERT_FALSE(sent.empty());
                EXPECT_EQ(sent.back(), selects[static_cast<size_t>(i)]);
            }
        }
    }
    // Back to English, which the texts expected by other tests are written in.
    lang_select("en");
}

TEST_F(player_ui, the_transport_row_keeps_its_place_when_the_type_badge_shows) {
    player_page_state* st = scanned_page();
    // Positions are taken in the window, so a shift of any parent shows up as well as one of the
    // widget itself. The casts are there because the braced list needs one element type.
    const auto places = [&] {
        std::vector<QRect> out;
        for (QWidget* w :
             {static_cast<QWidget*>(st->prev_button), static_cast<QWidget*>(st->play_button),
              static_cast<QWidget*>(st->next_button), st->progress_bar,
              static_cast<QWidget*>(st->elapsed_label), static_cast<QWidget*>(st->length_label)})
            out.emplace_back(w->mapTo(window.get(), QPoint(0, 0)), w->size());
        return out;
    };
    settle();
    const std::vector<QRect> before = places();
    ASSERT_TRUE(st->type_label->isHidden());
    shot("transport_no_badge");
    status(2, 2, 2, {6, 0, 3, 0, 1, 5, 0x10});  // playing an MP3
    settle();
    ASSERT_FALSE(st->type_label->isHidden());
    EXPECT_EQ(st->type_label->text(), "MP3");
    EXPECT_EQ(places(), before) << "the badge has its own place";
    shot("transport_mp3_badge");
    status(2, 2, 2, {6, 0, 3, 0, 1, 6, 0x00});  // a song of no known type
    settle();
    EXPECT_TRUE(st->type_label->isHidden());
    EXPECT_EQ(places(), before);
}

TEST_F(player_ui, with_no_source_the_page_selects_the_player_or_bluetooth) {
    struct row {
        int attached;
        uint8_t select;
    };
    // With a disk the page asks for the player, without one for Bluetooth, which needs no disk.
    // These are the same codes that the mode list sends.
    for (const row r : {row{2, 0xA8}, row{0, 0xC7}}) {
        // The case depends on opening the page with no source known, so each row starts the
        // program's state afresh. The link is the same object for both rows and has to be emptied
        // by hand.
        ui_state_reset();
        home_screen::SetUp();
        protocol_io_set(&link);
        media_init();
        player_page_register();
        link.sent.clear();
        status(r.attached, 0, 0);
        open();
        const auto sent = commands();
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.front(), (bytes{0x00, 0x00, r.select})) << r.attached;
    }
}

TEST_F(player_ui, a_scan_fills_the_browser_and_folders_open_with_a_tap) {
    player_page_state* st = scanned_page();
    EXPECT_FALSE(media_is_scanning());
    EXPECT_TRUE(st->scan_box->isHidden());
    EXPECT_EQ(st->scanned_count, 6);
    // The number behind a folder counts the files directly in it: Pop has three although Inner
    // lies within it. Folders are listed flat, so Inner has its own row, and its path is /Inner
    // and not /Pop/Inner.
    EXPECT_EQ(rows(st->folder_list), (std::vector<std::string>{"ROOT(1)", "Pop(3)", "Inner(2)"}));
    EXPECT_EQ(st->path_label->text(), "/");
    shot("browser_folders");
    tap_row(st->folder_list, 2);
    EXPECT_FALSE(st->file_list->isHidden());
    EXPECT_TRUE(st->folder_list->isHidden()) << "only one list at a time";
    EXPECT_EQ(rows(st->file_list), (std::vector<std::string>{"1.Deep 1.flac", "2.Deep 2.wav"}));
    EXPECT_EQ(st->path_label->text(), "/Inner");
    shot("browser_nested_folder");
    tap(st->leave_button);
    settle();
    EXPECT_TRUE(st->file_list->isHidden());
    EXPECT_EQ(st->path_label->text(), "/");
    // The same total again starts no second scan.
    commands();
    // The browser already holds six songs, so an equal total is no reason to read the disk again.
    status(2, 2, 1, {6, 0});
    run(100);
    EXPECT_FALSE(media_is_scanning());
    EXPECT_TRUE(commands().empty());
}

TEST_F(player_ui, a_damaged_disk_ends_the_scan_with_a_red_notice_and_what_was_read) {
    // Folder 2 lists itself: a listing without end.
    const std::vector<test_entry> looping = {
        {1, 0, true, "Intro.mp3"}, {2, 0, false, "Loop"}, {2, 2, false, "Loop"}};
    // Following the folder into itself would go on for as long as the disk answers. The walk has
    // to stop on its own before serve_disk() runs out of rounds, or the check below still finds it
    // scanning.
    player_page_state* st = scanned_page(looping);
    EXPECT_FALSE(media_is_scanning()) << "the walk ends by itself";
    EXPECT_TRUE(st->scan_box->isHidden());
    ASSERT_TRUE(toast_visible());
    EXPECT_EQ(toast_label()->text().toStdString(),
              "The disk's folders are damaged: only part of them is listed.");
    EXPECT_EQ(toast_label()->palette().color(QPalette::WindowText), rgb565(COLOR_ERROR));
    // The exact number depends on where the walk stops, but Intro.mp3 comes ahead of the loop and
    // must have been kept.
    EXPECT_GE(st->scanned_count, 1);
}

TEST_F(player_ui, three_songs_chosen_within_a_second_play_only_the_last) {
    player_page_state* st = scanned_page();
    tap_row(st->folder_list, 1);
    commands();
    for (int i = 0; i < 3; ++i) {
        tap_row(st->file_list, i);
        run(300);
    }
    // The last tap is 300 ms old at this point and the first 900. Each tap restarts the wait, so
    // none of the three has been sent.
    EXPECT_TRUE(commands().empty()) << "nothing plays before the choices settle";
    // Now 1400 ms have passed since the last tap, and one command goes out. Its 0x05 is the id of
    // Pop 3.mp3, the third row.
    run(1100);
    EXPECT_EQ(commands(),
              (std::vector<bytes>{{0x00, 0x00, 0xD1, 0x05, 0x00, 0xD2, 0x01, 0x00, 0xD0}}));
}

TEST_F(player_ui, the_playing_song_is_shown_and_the_transport_follows_the_play_state) {
    player_page_state* st = scanned_page();
    status(2, 2, 2, {6, 0, 3, 0, 1, 5, 0x10});        // playing song 3 at 1:05, an MP3
    // The entry is the id in the listing, while the status counts songs. Id 4 is Pop 2.mp3, the
    // third song on the disk but the second row of its folder, hence the number 3 on the page and
    // row 1 in the list.
    media({0x80, 6, 3, 20, 0, 0, 0, 4, 0, 0, 0, 0});  // entry 4, length 3:20
    run(100);
    EXPECT_TRUE(st->playing);
    EXPECT_EQ(st->play_button->source(), "res/media/png_icon_pause.png");
    EXPECT_TRUE(st->disc_view->playing());
    EXPECT_EQ(st->number_label->text(), "3");
    EXPECT_EQ(st->total2_label->text(), "6");
    EXPECT_EQ(st->type_label->text(), "MP3");
    EXPECT_EQ(st->length_label->text(), "03:20");
    // A length of 3:20 is 200 s, and 66 of them make 33 percent. The status said 1:05, which would
    // give 32 in whole numbers, so the page is one second further on.
    EXPECT_EQ(st->progress, (6 + 60) * 100 / 200);
    // The browser selected the playing song's folder and row; the folder view stays.
    EXPECT_EQ(text_list_selected(st->folder_list), 1);
    EXPECT_EQ(text_list_selected(st->file_list), 1);
    EXPECT_TRUE(st->file_list->isHidden());
    tap_row(st->folder_list, 1);
    EXPECT_EQ(st->path_label->text(), "/Pop");
    EXPECT_EQ(text_list_selected(st->file_list), 1) << "the playing song stays selected";
    run(1000);
    shot("usb_player_playing");
    // The transport sends its keys; play becomes pause while playing.
    commands();
    for (QWidget* w :
         {static_cast<QWidget*>(st->prev_button), static_cast<QWidget*>(st->play_button),
          static_cast<QWidget*>(st->next_button), static_cast<QWidget*>(st->repeat_button)})
        tap(w);
    EXPECT_EQ(commands(),
              (std::vector<bytes>{{0, 0, 0xA4}, {0, 0, 0xA1}, {0, 0, 0xA6}, {0, 0, 0xAA}}));
    // Sub-state 3 is paused where 2 was playing. The flag byte goes from 0x10 to 0x18: still an
    // MP3, now with repeat one.
    status(2, 2, 3, {6, 0, 3, 0, 1, 6, 0x18});  // paused, repeat one
    settle();
    EXPECT_EQ(st->play_button->source(), "res/media/png_icon_play.png");
    EXPECT_EQ(st->repeat_button->source(), "res/media/png_icon_repeat_one.png");
    EXPECT_FALSE(st->disc_view->playing());
}

TEST_F(player_ui, pulling_the_disk_empties_the_browser) {
    player_page_state* st = scanned_page();
    // Makes sure that there is something to lose, so the empty list below is the work of the
    // missing disk.
    ASSERT_EQ(st->folder_list->count(), 3);
    status(0, 2, 1);
    settle();
    EXPECT_EQ(st->folder_list->count(), 0);
    EXPECT_EQ(st->scanned_label->text(), "0");
    EXPECT_TRUE(player_scan_blocked());
    commands();
    // The source and the total are the ones that started the scan before; just the disk is
    // missing.
    status(0, 2, 1, {6, 0});
    run(100);
    EXPECT_FALSE(media_is_scanning()) << "no scan without a disk";
}

TEST_F(player_ui, another_clients_lock_covers_the_page_and_the_buttons_do_nothing) {
    // The holder's words differ from this surface's.
    param_put(PARAM_PLAYER_LOCK_FIRST, 0x8000 | 0x7F00);
    // Without its top bit the first word equals this surface's own, 0x7F00, so the second word
    // decides: 0x0063 against 0x0001. Comparing the first word alone would take the other client's
    // lock for this one's. All of it is set before the page opens, so the page meets a lock
    // already in use.
    param_put(PARAM_PLAYER_LOCK_FIRST + 1, 0x0063);
    param_put(PARAM_PLAYER_CLIENT_FIRST, 0x7F00);
    param_put(PARAM_PLAYER_CLIENT_FIRST + 1, 0x0001);
    param_put(PARAM_PLAYER_LOCK_ALIVE, 1);
    status(2, 2, 1);
    player_page_state* st = open();
    EXPECT_FALSE(player_lock_held());
    EXPECT_FALSE(st->busy_overlay->isHidden());
    EXPECT_EQ(st->busy_label->text(),
              "The multimedia player is currently being used by another client.");
    const QImage img = shot("busy_notice");
    commands();
    tap(st->play_button);  // the notice takes the tap: back to the layer page
    settle();
    EXPECT_TRUE(commands().empty());
    EXPECT_EQ(current_page_id(), PAGE_HOME_LAYER);
}

TEST_F(player_ui, the_lock_is_held_while_shown_and_lost_to_another_client) {
    status(2, 2, 1);
    player_page_state* st = open();
    EXPECT_TRUE(player_lock_held());
    EXPECT_TRUE(st->busy_overlay->isHidden());
    EXPECT_EQ(param_get(PARAM_PLAYER_LOCK_ALIVE), 1);
    // Another surface takes over.
    param_put(PARAM_PLAYER_LOCK_FIRST, 0x8000 | 0x1234);
    param_put(PARAM_PLAYER_LOCK_ALIVE, 1);
    page_param_changed(PARAM_PLAYER_LOCK_ALIVE, 1, false);
    settle();
    EXPECT_FALSE(player_lock_held());
    EXPECT_FALSE(st->busy_overlay->isHidden());
    commands();
    tap(st->bt_play);  // hidden panel or not: nothing goes out without the lock
    EXPECT_TRUE(commands().empty());
}

TEST_F(player_ui, leaving_the_page_gives_the_lock_back) {
    status(2, 2, 1);
    open();
    ASSERT_TRUE(player_lock_held());
    // The lock has to stay alive for as long as the page is open, not just at the moment of
    // opening.
    run(1500);
    EXPECT_EQ(param_get(PARAM_PLAYER_LOCK_ALIVE), 1);
    tap(bar->home_tile());
    // The lock is looked at 1100 ms after leaving and not at once, which leaves time for a release
    // on a timer.
    run(1100);
    EXPECT_EQ(param_get(PARAM_PLAYER_LOCK_ALIVE), 0);
    EXPECT_FALSE(player_lock_held());
}

TEST_F(player_ui, the_recorder_records_and_saves_with_a_blinking_lamp) {
    status(2, 5, 1);
    player_page_state* st = open();
    // Opening the page starts a hold on the mode, so the recorder status is sent again once that
    // is over.
    run(PLAYER_MODE_GUARD_MS);
    status(2, 5, 1);
    settle();
    ASSERT_EQ(stack_view_visible_index(st->panels), 1);
    EXPECT_EQ(st->record_label->text(), "START");
    commands();
    tap(st->record_button);
    EXPECT_EQ(commands(), (std::vector<bytes>{{0, 0, 0xE0}}));
    // Sub-state 5 is recording, and the 7 lands in byte 10, the seconds.
    status(2, 5, 5, {0, 0, 0, 0, 0, 7, 0});
    settle();
    EXPECT_TRUE(player_recording());
    EXPECT_EQ(st->record_label->text(), "SAVE");
    EXPECT_EQ(st->record_dot->opacity(), 255) << "the record dot lights at once";
    // The lamp is compared with its state at this moment, not with on or off, so the test does not
    // rely on the phase in which it starts. The extra 10 ms carry the run past the edge of the
    // blink period, and one more period brings the dot back to where it was.
    const bool lamp = lamp_get(4);
    const int dot = st->record_dot->opacity();
    run(PLAYER_BLINK_MS + 10);
    EXPECT_NE(lamp_get(4), lamp) << "the player lamp blinks";
    EXPECT_NE(st->record_dot->opacity(), dot) << "and the record dot with it";
    run(PLAYER_BLINK_MS);
    EXPECT_EQ(st->record_dot->opacity(), dot);
    status(2, 5, 5, {0, 0, 0, 0, 0, 9, 0});
    settle();
    EXPECT_EQ(st->record_time->text(), "00:09");
    shot("recorder_recording");
    // Leaving sub-state 5 with the recorder still selected and the disk present means that the
    // take was saved. The clock on the page returns to 00:00, yet the message gives 00:09, so the
    // last time reported has to be kept until the message is made.
    status(2, 5, 1);
    settle();
    EXPECT_FALSE(player_recording());
    EXPECT_EQ(st->record_label->text(), "START");
    EXPECT_EQ(st->record_time->text(), "00:00");
    EXPECT_LT(st->record_dot->opacity(), 128) << "the dot goes dim";
    ASSERT_TRUE(toast_visible()) << "the save is confirmed";
    EXPECT_EQ(toast_label()->text(), "Recording saved! Length 00:09");
    EXPECT_EQ(toast_label()->palette().color(QPalette::WindowText), rgb565(COLOR_OK));
    shot("recorder_saved");
}

TEST_F(player_ui, the_end_of_a_take_is_told_in_both_languages) {
    struct row {
        const char* language;
        int attached, device;  // the status that ends the take; attached -1: none, silence
        const char* text;
        uint16_t color;
    };
    // What the module reports next decides the message: the recorder idle with a disk means saved,
    // a missing disk means cut off, another source means stopped. Silence from the module also
    // counts as stopped, since nothing confirms the save.
    const row rows[] = {
        {"en", 2, 5, "Recording saved! Length 00:09", COLOR_OK},
        {"zh-cn", 2, 5, "录音已保存! 时长 00:09", COLOR_OK},
        {"en", 0, 5, "Recording stopped: the USB disk was removed!", COLOR_ERROR},
        {"zh-cn", 0, 5, "录音中断: U盘已拔出!", COLOR_ERROR},
        {"en", 2, 2, "Recording stopped!", COLOR_HINT},
        {"zh-cn", 2, 2, "录音已停止!", COLOR_HINT},
        {"en", -1, 0, "Recording stopped!", COLOR_HINT},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.language << " " << r.text);
        // Each row starts from a fresh state, so a message or a take from the row before cannot
        // pass for this row's result.
        ui_state_reset();
        home_screen::SetUp();
        protocol_io_set(&link);
        media_init();
        player_page_register();
        lang_select(r.language);
        status(2, 5, 1);
        player_page_state* st = open();
        run(PLAYER_MODE_GUARD_MS);
        EXPECT_LT(st->record_dot->opacity(), 128) << "dim while idle";
        status(2, 5, 5, {0, 0, 0, 0, 0, 9, 0});
        settle();
        ASSERT_TRUE(player_recording());
        EXPECT_FALSE(toast_visible());
        // Nothing is sent at all; the module has to notice by itself that the frames have stopped,
        // shortly after its limit.
        if (r.attached < 0)
            run(MEDIA_SILENCE_MS + 200);
        else
            status(r.attached, r.device, 1);
        settle();
        EXPECT_FALSE(player_recording());
        ASSERT_TRUE(toast_visible());
        EXPECT_EQ(toast_label()->text().toStdString(), r.text);
        EXPECT_EQ(toast_label()->palette().color(QPalette::WindowText), rgb565(r.color));
        if (r.color == COLOR_OK) shot((std::string("recorder_saved_") + r.language).c_str());
    }
    lang_select("en");
}

TEST_F(player_ui, bluetooth_shows_its_pairing_and_play_state) {
    // For Bluetooth, bytes 10 and 11 carry the link state and not a time: 1 and 1 while not
    // paired, 0 and 0 when paired and playing. The disk byte is 0 throughout, since this mode
    // works without one.
    status(0, 6, 0, {0, 0, 0, 0, 0, 1, 1});  // not paired
    player_page_state* st = open();
    run(PLAYER_MODE_GUARD_MS);
    // Repeated because the page holds its own mode pick on entry, and a status during that time
    // does not change the mode.
    status(0, 6, 0, {0, 0, 0, 0, 0, 1, 1});
    settle();
    EXPECT_EQ(st->bt_status->text(), "DISCONNECTED");
    status(0, 6, 0, {0, 0, 0, 0, 0, 0, 0});  // paired and playing
    settle();
    EXPECT_EQ(st->bt_status->text(), "CONNECTED");
    EXPECT_EQ(st->bt_play->source(), "res/media/png_icon_pause.png");
    const QImage img = shot("bluetooth_connected");
    // The status text is drawn green.
    const QRect text(in_window(st->bt_status, QPoint(0, 0)), st->bt_status->size());
    // The edges of the letters blend into the background, so just pixels within 8 of pure green
    // are counted, and more than 20 of them are enough to prove the colour.
    int green = 0;
    for (int y = text.top(); y <= text.bottom(); ++y)
        for (int x = text.left(); x <= text.right(); ++x)
            if (colour_near(img, {x, y}, QColor("#00FF00"), 8)) ++green;
    EXPECT_GT(green, 20);
    commands();
    tap(st->bt_play);
    tap(st->bt_next);
    // The play button sends 0xA2 here where the disk player's sends 0xA1, while next is 0xA6 in
    // both.
    EXPECT_EQ(commands(), (std::vector<bytes>{{0, 0, 0xA2}, {0, 0, 0xA6}}));
}

TEST_F(player_ui, the_headphone_pop_up_shows_the_volume_for_2_s_after_the_last_change) {
    open();
    headphone_popup_show();
    settle();
    ASSERT_NE(headphone_popup(), nullptr);
    EXPECT_FALSE(headphone_popup()->isHidden());
    EXPECT_TRUE(headphone_popup_label()->text().startsWith("Phone: "));
    const QLabel* box = headphone_popup_label();
    const QRect r(box->mapTo(window.get(), QPoint(0, 0)), box->size());
    EXPECT_GT(r.width(), box->fontMetrics().horizontalAdvance(box->text()));
    // The middle of the 1280 x 800 window, with 2 px allowed for rounding.
    EXPECT_NEAR(r.center().x(), 640, 2);
    EXPECT_NEAR(r.center().y(), 400, 2);
    shot("headphone_popup");
    run(1500);
    headphone_popup_show();  // a new change restarts the time
    // That makes 3000 ms since the first call but 1500 since the second, so the pop-up is still
    // there. The 600 ms below bring it to 2100, past the limit of 2 s.
    run(1500);
    EXPECT_FALSE(headphone_popup()->isHidden());
    run(600);
    EXPECT_TRUE(headphone_popup()->isHidden());
}

}  // namespace
