// The mode page with real taps: selection, recall and save progress, rename, panel mode
// keys, and the scene import preview (nothing written before "Import"), against a scripted
// data center behind the engine.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <cstring>
#include <fstream>
#include <sstream>

#include "app/app_wiring.h"
#include "pages/home_fixture.h"
#include "pages/mode_keys.h"
#include "pages/mode_page.h"
#include "pages/scene_dialogs.h"
#include "pages/scene_transfer.h"
#include "protocol/mode_lock_hooks.h"
#include "scene/pending_import.h"
#include "scene/scene_peer.h"
#include "support/tiny_disk.h"
#include "widgets/confirm_dialog.h"
#include "widgets/file_chooser.h"
#include "widgets/strip_parts.h"
#include "widgets/text_entry.h"
#include "widgets/text_list.h"

namespace {

using namespace home_test;

// Each test taps real widgets while a fake link stands in for the wire: frames the program sends
// pile up in link.sent, serve() turns them into answers from the scripted peer, and
// protocol_pump() reads those from link.incoming. Time is the fixture's clock, moved only by code
// that advances it, so delays are exact. File work by the chooser runs in real time, which is why
// some helpers mix QTest::qWait() with serve().
class mode_ui : public home_screen {
  protected:
    // The fake link, key hooks and page hooks are installed before the settings tile is tapped, so
    // the mode page is built with all of them in place. Current mode 1 is set quietly and the
    // write marks dropped, so that the setup itself leaves no write waiting.
    void SetUp() override {
        home_screen::SetUp();
        notice_overlay_create();
        link.log = &log;
        protocol_io_set(&link);
        mode_lock_hooks_set(&keys);
        page_hooks_set(&screen_hooks);
        param_set_quiet(PARAM_CURRENT_MODE, 1);
        param_write_marks().drop_all();
        // A settings file of this test's own: the chooser's last folder is kept there.
        settings_path = std::string(QX_BINARY_DIR "/mode_ui_") +
                        ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".ini";
        // A settings file left by an aborted run would bring back its last folder, so the test
        // starts without one.
        std::remove(settings_path.c_str());
        settings_set_path(settings_path);
        tap(bar->settings_tile());
        settle();
        st = mode_page_state_get();
        ASSERT_NE(st, nullptr);
        // Opening the page may have sent frames; dropping them lets a test count from zero.
        // `answered` is still 0 here, so index and list agree.
        link.sent.clear();
    }
    // The link is a member of this fixture and dies with it, so the protocol lets go of it before
    // the base class tears down the screen.
    void TearDown() override {
        protocol_io_set(nullptr);
        home_screen::TearDown();
        std::remove(settings_path.c_str());
    }

    // The program's mode keys, as app_wiring installs them.
    struct keys_hooks : mode_lock_hooks {
        // The leading `::` matters in these three methods: without it the name would find the
        // member itself and the call would recurse without end.
        bool mode_key_recall(int k) override { return ::mode_key_recall(k); }
        bool mode_key_save(int k) override { return ::mode_key_save(k); }
        bool mode_key_blink_running() override { return ::mode_key_blink_running(); }
    } keys;
    app_page_hooks screen_hooks;

    // Runs `ms` in 10 ms steps: the data center answers what was sent (scene requests, and
    // recalls when ack_recall), the pump and the page timers run.
    void serve(uint32_t ms) {
        // One step answers first, then moves the clock, pumps the protocol and runs the timers. An
        // answer is thus read in the step that queued it, while a frame sent by the pump or a
        // timer is answered in the next step. serve(200) makes 20 steps; a length that is not a
        // multiple of 10 is rounded up.
        for (uint32_t t = 0; t < ms; t += 10) {
            // `answered` lives across calls, so a frame is handled once however the time is split.
            // A test that clears link.sent after serving must set it back to 0, or new frames are
            // skipped until the list has grown past the old index.
            for (; answered < link.sent.size(); ++answered) {
                const bytes& f = link.sent[answered];
                // Byte 2 of a frame is its type and byte 3 the first payload byte, here the mode
                // number, which the acknowledgement echoes. With ack_recall off, a recall goes on
                // to the peer like other frames, so a test that wants no answer at all sets
                // peer_silent too.
                if (f[2] == MSG_MODE_RECALL && ack_recall) {
                    link.incoming = make_frame(MSG_MODE_RECALL, {f[3]});
                } else if (!peer_silent) {
                    // Appending keeps the answers to several requests of one step; an assignment
                    // would leave just the last one.
                    const bytes a = peer.answer(f);
                    link.incoming.insert(link.incoming.end(), a.begin(), a.end());
                }
            }
            clock.advance(10);
            protocol_pump();
            ui_timer_handler();
        }
        settle();
    }
    int sent(uint8_t type) const { return static_cast<int>(link.of_type(type).size()); }
    // These are the four frame types an import uses to change a stored mode, so a sum of 0 shows
    // that the mode was left alone.
    int writes_to_modes() const {
        return sent(MSG_SCENE_WRITE) + sent(MSG_SCENE_NAME_WRITE) + sent(MSG_SCENE_TITLE_WRITE) +
               sent(MSG_SCENE_COMMIT);
    }
    // A hidden box gives an empty string, so comparing with QString() checks that no box is
    // showing, whatever text its label still holds.
    QString busy_text() const {
        return notice_overlay()->isHidden() ? QString() : notice_label()->text();
    }
    QString toast_text() const { return toast_visible() ? toast_label()->text() : QString(); }
    void tap_button(int b) { tap(st->buttons[b]); }
    // Modes count from 1 and tiles from 0: mode 7 is tiles[6].
    void tap_tile(int mode) { tap(st->tiles[mode - 1]); }
    template <class T>
    T* in_preview(const char* name) {
        // Gives null when no preview is open or no child of that type has the name. Callers use
        // the result unchecked, so they assert the overlay first.
        return scene_preview_overlay() ? scene_preview_overlay()->findChild<T*>(name) : nullptr;
    }
    // A file for mode 5 that differs from the stored scene in two values, a name and the title.
    std::string changed_file() {
        // Starting from the peer's own scene makes the four edits below the only differences the
        // preview can find.
        scene_content f = peer.mode;
        f.title = "Festival";
        f.names[0] = "Lead vox";
        f.values[PARAM_CHANNEL_FIRST + CH_GAIN] = 30;                      // CH1 gain
        f.values[PARAM_AUX_FIRST + PARAM_AUX_SUBS * 8 + AUX_DELAY] = 100;  // MAIN delay
        return scene_file_build(f);
    }
    // Publishes a file's text as the open dialog's worker does, with mode `target` chosen.
    void import_text(int target, const std::string& text) {
        tap_tile(target);
        ops_target_import(target);
        pending_import_publish(text);
    }
    // The Import button without the chooser: the target is remembered, the chooser opened.
    void ops_target_import(int target) {
        // Import opens the chooser, which is cancelled at once, without waiting for its folder to
        // be read. The page keeps the target mode, so a text published afterwards with
        // pending_import_publish() is compared with that mode.
        tap_tile(target);
        tap_button(MODE_BUTTON_IMPORT);
        if (file_chooser* d = scene_dialog_current()) tap(d->cancel_button());
        settle();
    }

    // The chooser on screen once it has read its folder, or null.
    file_chooser* chooser_ready() {
        // Reading a folder takes real time, so a round waits 2 ms for it and then serves 20 ms of
        // test time. The limit of 400 rounds is 0.8 s of waiting but 8 s on the test clock, enough
        // for a notice on screen to run out meanwhile.
        for (int i = 0; i < 400; ++i) {
            file_chooser* d = scene_dialog_current();
            if (d && d->isVisible() && !d->reading()) {
                settle();
                return d;
            }
            QTest::qWait(2);
            serve(20);
        }
        return nullptr;
    }
    // Taps the row of `name` in the chooser's list, as a finger does.
    void tap_row(file_chooser* d, const std::string& name) {
        // A failed ASSERT leaves this helper only; the test that called it goes on, with the
        // failure recorded.
        const int row = d->row_of(name);
        ASSERT_GE(row, 0) << name << " is not listed";
        text_list* list = d->list();
        // The row has to be in view before its place is worked out, since scrolling changes the
        // offset used below.
        list->scroll_to(row);
        settle();
        // The middle of the row, below a 2 pixel edge. With rows 44 high and offset 0, row 1 is
        // tapped at 2 + 44 + 22 = 68.
        const int y = 2 + row * list->row_height() + list->offset() + list->row_height() / 2;
        tap(list, QPoint(list->width() / 2, y));
        settle();
    }
    // Types into the chooser's name field through the surface's text entry.
    void type_name(file_chooser* d, const char* name) {
        tap(d->name_field());
        QLineEdit* edit = text_entry_editor();
        ASSERT_TRUE(edit && edit->isVisible());
        // Clearing with Backspace is needed for the empty name: keyClicks() with "" sends no key,
        // so the old text would otherwise stay selected and be committed by Return.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, name);
        QTest::keyClick(edit, Qt::Key_Return);
        settle();
    }
    // Waits until the save in flight is reported.
    void wait_saved(int before) {
        // `before` has to be read before the tap that starts the save, or a quick save would
        // already be in it. The loop ends as soon as the count moves, so the notice about the save
        // is still up for the caller to check.
        for (int i = 0; i < 200 && scene_files_written() == before; ++i) {
            QTest::qWait(5);
            serve(20);
        }
        // Exactly one report is expected. Exports onto a failing disk come through here as well,
        // so the count has to go up for a failed save too.
        ASSERT_EQ(scene_files_written(), before + 1) << "the save was not reported";
    }
    // The path is taken from the bar's tooltip, not from the text it paints.
    QString path_shown(file_chooser* d) { return static_cast<QWidget*>(d->path_bar())->toolTip(); }

    // Exports mode `mode` into `dir` under `name`; an existing file is replaced as the user
    // confirms it. Waits until the save is reported.
    void export_to(int mode, const QString& dir, const char* name) {
        tap_tile(mode);
        tap_button(MODE_BUTTON_EXPORT);
        // The scene is fetched from the peer before the chooser appears; three seconds of test
        // time cover the fetch.
        serve(3000);
        EXPECT_NE(toast_text(), QStringLiteral("Export success!")) << "nothing is written yet";
        // A QPointer turns null when the chooser is deleted, which may happen once the save is
        // accepted; a plain pointer would dangle in the check for the replace box.
        QPointer<file_chooser> save = chooser_ready();
        ASSERT_NE(save, nullptr);
        // Changing the folder starts a new read, so chooser_ready() is asked again before typing,
        // and it must give the same chooser.
        save->open_folder(QFile::encodeName(dir).toStdString());
        ASSERT_EQ(chooser_ready(), save);
        type_name(save, name);
        const int before = scene_files_written();
        tap(save->accept_button());
        settle();
        // Over an existing file the first tap only brings up the question; the save starts with
        // this second tap. For a new name there is no box and the save is already under way.
        if (save && save->replace_box()) tap(save->replace_button());
        wait_saved(before);
    }

    std::string settings_path;
    fake_link link;
    event_log log;
    // Holds the one scene, `mode`, that reads are answered from and that an import changes; tests
    // build their files from it and check it afterwards.
    scene_peer peer;
    // Index of the first frame in link.sent that has not been handled yet.
    size_t answered = 0;
    // Off, a recall stays unacknowledged and keeps running until it times out.
    bool ack_recall = true;
    // On, scene requests and other frames get no answer; recall acknowledgements still depend on
    // ack_recall alone.
    bool peer_silent = false;
    // Belongs to the mode page opened in SetUp; taken once, so it holds for as long as that page
    // does.
    mode_page_state* st = nullptr;
};

TEST_F(mode_ui, shows_sixteen_tiles_with_the_current_mode_checked_and_five_buttons) {
    EXPECT_EQ(st->header->text(), QStringLiteral("Current mode: 1"));
    EXPECT_EQ(st->selected_mode(), 1);
    EXPECT_EQ(st->names[0]->text(), QStringLiteral("Mode1"));
    EXPECT_EQ(st->names[15]->text(), QStringLiteral("Mode16"));
    const char* texts[] = {"Rename", "Call", "Save", "Import", "Export"};
    for (int b = 0; b < MODE_BUTTON_COUNT; ++b)
        EXPECT_EQ(st->buttons[b]->text(), QString(texts[b]));
    // Six to a row, 120 high; tile 7 starts the second row under tile 1.
    EXPECT_EQ(st->tiles[0]->height(), 120);
    // Positions are mapped into the page, so tiles can be compared whatever widgets lie between
    // them and the page.
    const auto at = [&](int i) { return st->tiles[i]->mapTo(st->page, QPoint(0, 0)); };
    EXPECT_EQ(at(6).x(), at(0).x());
    // More than a tile's height below the first row, so the two rows do not touch or overlap.
    EXPECT_GT(at(6).y(), at(0).y() + 120);
    // Sixteen tiles at six to a row leave tiles 13 to 16 together on the third.
    EXPECT_EQ(at(12).y(), at(15).y());
    EXPECT_LT(at(5).x(), at(0).x() + 1000);
    // Tiles form one radio group.
    tap_tile(7);
    EXPECT_EQ(st->selected_mode(), 7);
    EXPECT_FALSE(obj_checked(st->tiles[0]));
    save_shot("mode_page");
}

// Both changes arrive as unasked frames, not as answers. The name frame carries the mode number
// before the text, so 3 lands in names[2].
TEST_F(mode_ui, the_data_center_changing_the_current_mode_moves_header_and_tile) {
    link.incoming = make_frame(MSG_PARAM_NOTIFY, pairs({{PARAM_CURRENT_MODE, 3}}));
    serve(20);
    EXPECT_EQ(st->header->text(), QStringLiteral("Current mode: 3"));
    EXPECT_EQ(st->selected_mode(), 3);
    link.incoming = make_frame(MSG_MODE_NAME_READ, text_payload("Gala", {3}));
    serve(20);
    EXPECT_EQ(st->names[2]->text(), QStringLiteral("Gala"));
}

TEST_F(mode_ui, call_without_a_selected_tile_only_hints) {
    // The page opens with the current mode's tile checked, so the selection has to be cleared by
    // hand to reach the hint.
    radio_group_select(st->group, nullptr);
    tap_button(MODE_BUTTON_CALL);
    EXPECT_EQ(toast_text(), QStringLiteral("Please select a scene!"));
    EXPECT_EQ(toast_label()->palette().color(QPalette::WindowText), rgb565(COLOR_HINT));
    // A recall sent by mistake would need some steps to reach the link; without this time the
    // count of 0 would prove nothing.
    serve(300);
    EXPECT_EQ(sent(MSG_MODE_RECALL), 0);
}

// No time passes between the two taps on Call, so the first recall is still open when the second
// comes. The acknowledgement then arrives well before the delay after which the busy box appears,
// which the next test pins between 400 and 600 ms.
TEST_F(mode_ui, a_quick_acknowledgement_shows_success_without_the_busy_box) {
    tap_tile(2);
    tap_button(MODE_BUTTON_CALL);
    tap_button(MODE_BUTTON_CALL);  // ignored: one recall at a time
    serve(300);
    EXPECT_EQ(sent(MSG_MODE_RECALL), 1);
    EXPECT_EQ(toast_text(), QStringLiteral("Call success!"));
    EXPECT_EQ(busy_text(), QString());
    EXPECT_FALSE(mode_op_running());
}

TEST_F(mode_ui, an_unanswered_recall_shows_progress_then_failure_then_nothing) {
    ack_recall = false;
    peer_silent = true;
    tap_tile(3);
    tap_button(MODE_BUTTON_CALL);
    serve(400);
    EXPECT_EQ(busy_text(), QString());
    serve(200);
    EXPECT_EQ(busy_text(), QStringLiteral("Calling mode3..."));
    save_shot("mode_busy_box");
    serve(4300);  // 4.9 s
    EXPECT_EQ(busy_text(), QStringLiteral("Calling mode3..."));
    serve(200);
    EXPECT_EQ(busy_text(), QStringLiteral("Call fail!"));
    EXPECT_EQ(notice_label()->palette().color(QPalette::WindowText), rgb565(COLOR_ERROR));
    serve(1100);
    EXPECT_TRUE(notice_overlay()->isHidden());
}

TEST_F(mode_ui, save_reports_its_own_texts) {
    tap_tile(4);
    tap_button(MODE_BUTTON_SAVE);
    ASSERT_TRUE(confirm_visible());
    tap(confirm_dialog().action);
    // The request goes out first, then the acknowledgement is put in by hand, because serve()
    // itself acknowledges only recalls.
    serve(40);
    link.incoming = make_frame(MSG_MODE_SAVE, {4});
    serve(100);
    EXPECT_EQ(toast_text(), QStringLiteral("Save success!"));
    // At least one, as the request may be repeated before its acknowledgement arrives.
    ASSERT_GE(sent(MSG_MODE_SAVE), 1);
    EXPECT_EQ(link.of_type(MSG_MODE_SAVE)[0][3], 4);
}

TEST_F(mode_ui, rename_edits_over_the_tile_name_and_queues_the_name) {
    tap_tile(6);
    tap_button(MODE_BUTTON_RENAME);
    QLineEdit* edit = text_entry_editor();
    ASSERT_TRUE(edit && edit->isVisible());
    EXPECT_EQ(edit->text(), QStringLiteral("Mode6"));
    edit->selectAll();
    QTest::keyClicks(edit, "Choir");
    QTest::keyClick(edit, Qt::Key_Return);
    // Checked before any time is served: the tile takes the new name at once and does not wait for
    // the data center.
    EXPECT_EQ(st->names[5]->text(), QStringLiteral("Choir"));
    serve(100);
    ASSERT_EQ(sent(MSG_MODE_NAME_WRITE), 1);
    // Byte 3 is the mode number, so the name's text starts at byte 4.
    EXPECT_EQ(payload_text(link.of_type(MSG_MODE_NAME_WRITE)[0], 4), "Choir");
}

// Panel keys count from 0, so key 1 recalls mode 2 and owns lamp 1. With no acknowledgement the
// recall is still running when the second key comes, and the current mode stays 1.
TEST_F(mode_ui, a_panel_recall_key_blinks_its_lamp_and_one_during_a_recall_is_ignored) {
    ack_recall = false;
    EXPECT_TRUE(mode_key_recall(1));
    EXPECT_EQ(st->selected_mode(), 2);
    EXPECT_TRUE(mode_key_blink_running());
    EXPECT_FALSE(mode_key_recall(2)) << "a recall is running";
    std::vector<bool> lamp;
    // Twelve samples 200 ms apart cover 2.4 s. The blinking ends within that time, although an
    // unanswered recall fails only after about 5 s, so the lamps go back to the current mode
    // before the recall is over.
    for (int i = 0; i < 12; ++i) {
        serve(200);
        lamp.push_back(lamp_get(1));
    }
    EXPECT_EQ(lamp[0], true);  // 9 left
    EXPECT_EQ(lamp[1], false);
    EXPECT_EQ(lamp[2], true);
    EXPECT_FALSE(mode_key_blink_running());
    EXPECT_TRUE(lamp_get(0)) << "the current mode's lamp again";
    EXPECT_FALSE(lamp_get(1));
    EXPECT_EQ(sent(MSG_MODE_RECALL), 2) << "the recall and its first resend";
}

// Names from the data center and from files, each of which Qt would take for markup.
const char* const HOSTILE_NAMES[] = {"<b>x</b>", "<img src=x>", "<a href=x>y</a>", "&amp;",
                                     "<font color=red>r</font>"};

// Shows that names are taken as plain text in two places: the mode tiles, and the strip names on
// the home page. Both the text and the label's format are checked, since a label left to detect
// the format itself could render the same string as markup.
TEST_F(mode_ui, mode_and_strip_names_from_the_data_center_show_as_typed) {
    for (const char* name : HOSTILE_NAMES) {
        SCOPED_TRACE(name);
        const QString shown = QString::fromUtf8(name);
        link.incoming = make_frame(MSG_MODE_NAME_READ, text_payload(name, {3}));
        serve(20);
        EXPECT_EQ(st->names[2]->text(), shown);
        EXPECT_EQ(st->names[2]->textFormat(), Qt::PlainText);
    }
    // Strip names: a full re-read answered by the data center, then the home page shows them.
    strip_names_reread();
    // A loop like serve(), but strip name reads are answered from the list above instead of by the
    // peer. It moves the same `answered` index, so serve() can carry on after it.
    for (int t = 0; t < 3000; t += 10) {
        for (; answered < link.sent.size(); ++answered) {
            const bytes& f = link.sent[answered];
            // Other frames are passed over without an answer and still count as handled, because
            // the loop's increment runs.
            if (f[2] != MSG_STRIP_NAME_READ) continue;
            const int slot = f[3];
            // Slots 0 to 4 get the five names in turn; the slots after them get an empty one.
            const std::string name = slot < 5 ? HOSTILE_NAMES[slot] : "";
            const bytes a =
                make_frame(MSG_STRIP_NAME_READ, text_payload(name, {static_cast<uint8_t>(slot)}));
            link.incoming.insert(link.incoming.end(), a.begin(), a.end());
        }
        clock.advance(10);
        protocol_pump();
        ui_timer_handler();
    }
    tap(bar->home_tile());
    settle();
    home_page_state* home = home_page_state_get();
    ASSERT_NE(home, nullptr);
    for (int slot = 0; slot < 5; ++slot) {
        SCOPED_TRACE(HOSTILE_NAMES[slot]);
        const QLabel* label = nullptr;
        // Tiles of other strip types can share an index, so both type and index must match to find
        // the channel's label.
        for (home_tile* tile : home->tiles)
            if (tile->type() == STRIP_CHANNEL && tile->index() == slot) label = tile->name_label();
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), QString::fromUtf8(HOSTILE_NAMES[slot]));
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    }
}

TEST_F(mode_ui, the_preview_shows_names_and_title_of_a_file_as_typed) {
    for (const char* name : HOSTILE_NAMES) {
        SCOPED_TRACE(name);
        // The target mode is given the same name, so the "Target:" line is tested along with the
        // file's own texts.
        link.incoming = make_frame(MSG_MODE_NAME_READ, text_payload(name, {5}));
        serve(20);
        scene_content f = peer.mode;
        f.title = name;
        f.names[0] = name;
        ops_target_import(5);
        pending_import_publish(scene_file_build(f));
        serve(3000);
        ASSERT_NE(scene_preview_overlay(), nullptr);
        const QString shown = QString::fromUtf8(name);
        for (QLabel* l : scene_preview_overlay()->findChildren<QLabel*>()) {
            // The one label meant to hold markup; it is checked on its own below.
            if (l->objectName() == "preview_details") continue;
            EXPECT_EQ(l->textFormat(), Qt::PlainText) << l->text().toStdString();
        }
        EXPECT_EQ(in_preview<QLabel>("preview_file")->text(), "File: " + shown);
        bool target_shown = false;
        for (QLabel* l : scene_preview_overlay()->findChildren<QLabel*>())
            target_shown = target_shown || l->text() == "Target: mode5 (" + shown + ")";
        EXPECT_TRUE(target_shown);
        // The details are markup the page builds: every name in them is escaped.
        const QLabel* details = in_preview<QLabel>("preview_details");
        EXPECT_EQ(details->textFormat(), Qt::RichText);
        // The file holds the name twice, as title and as first strip name, so its escaped form is
        // expected twice. "&amp;", for one, has to appear as "&amp;amp;"; left as it was, it would
        // be shown as a bare "&".
        EXPECT_EQ(details->text().count(shown.toHtmlEscaped()), 2) << details->text().toStdString();
        // Rendering the markup checks the other direction: after Qt has read it, the user sees the
        // characters that were typed.
        QTextDocument shown_doc;
        shown_doc.setHtml(details->text());
        EXPECT_TRUE(shown_doc.toPlainText().contains(shown))
            << shown_doc.toPlainText().toStdString();
        tap(in_preview<strip_button>("preview_cancel"));
        serve(100);
        ASSERT_EQ(scene_preview_overlay(), nullptr);
    }
}

TEST_F(mode_ui, a_refused_file_shows_its_notice_and_sends_nothing) {
    ops_target_import(5);
    // The list and its index are reset together, so the counts below concern the refused file
    // alone and serve() still sees each new frame.
    link.sent.clear();
    answered = 0;
    std::string text = changed_file();
    // Changes one digit of the device code in an otherwise valid file. If the text did not contain
    // the code, find() would give npos and replace() would throw, so the case cannot pass by
    // accident.
    text.replace(text.find("0xE002"), 6, "0xE003");
    pending_import_publish(text);
    serve(200);
    EXPECT_EQ(toast_text(), QString::fromUtf8("Wrong device code!"));
    // The code is checked before the stored mode is fetched for comparison, so not even a read
    // goes out.
    EXPECT_EQ(sent(MSG_SCENE_READ), 0);
    EXPECT_EQ(writes_to_modes(), 0);
    EXPECT_EQ(scene_preview_overlay(), nullptr);
}

// Walks through reading, preview and cancel. The summary counts parameter values only: the gain
// and the delay make 2, while the new strip name appears in the details without being counted.
TEST_F(mode_ui, the_preview_lists_the_changes_and_cancel_leaves_the_mode_untouched) {
    ops_target_import(5);
    pending_import_publish(changed_file());
    serve(40);
    EXPECT_EQ(busy_text(), QStringLiteral("Reading mode5..."));
    serve(3000);
    QWidget* preview = scene_preview_overlay();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->isVisible());
    EXPECT_TRUE(notice_overlay()->isHidden());
    EXPECT_EQ(in_preview<QLabel>("preview_file")->text(), QStringLiteral("File: Festival"));
    EXPECT_EQ(in_preview<QLabel>("preview_summary")->text(),
              QStringLiteral("2 parameters will change"));
    const QString details = in_preview<QLabel>("preview_details")->text();
    EXPECT_TRUE(details.contains("Lead vox")) << details.toStdString();
    EXPECT_TRUE(details.contains("<b>CH1</b>")) << details.toStdString();
    EXPECT_TRUE(details.contains("GAIN")) << details.toStdString();
    EXPECT_TRUE(details.contains("<b>MAIN</b>")) << details.toStdString();
    EXPECT_TRUE(details.contains("DELAY")) << details.toStdString();
    save_shot("scene_import_preview");
    EXPECT_GT(sent(MSG_SCENE_READ), 40);
    EXPECT_EQ(writes_to_modes(), 0) << "nothing written before Import";

    tap(in_preview<strip_button>("preview_cancel"));
    // Four seconds leave room for a late write to show up, so the zero below covers more than the
    // moment of the tap.
    serve(4000);
    EXPECT_EQ(scene_preview_overlay(), nullptr);
    EXPECT_EQ(writes_to_modes(), 0);
    EXPECT_EQ(peer.mode.title, "Sunday service");
}

// One and many in English, one form in Chinese; the buttons in the mode page's title case.
TEST_F(mode_ui, the_preview_counts_in_the_singular_and_plural_in_both_languages) {
    struct row {
        const char* name;
        int values;  // values changed
        bool name_change;
        const char* en;
        const char* zh;
    };
    const row rows[] = {
        {"one", 1, false, "1 parameter will change", "1 项参数将改变"},
        {"two", 2, true, "2 parameters will change", "2 项参数将改变"},
        {"names only", 0, true, "No parameter will change, only names or the title.",
         "参数不变, 只有名称或标题改变."},
    };
    for (const char* lang : {"en", "zh-cn"}) {
        lang_select(lang);
        for (const row& r : rows) {
            SCOPED_TRACE(std::string(lang) + " " + r.name);
            scene_content f = peer.mode;
            // Flipping the lowest bit gives a different value whatever is stored, 30 becoming 31.
            // Stepping by PARAM_CHANNEL_SUBS puts each change on another channel, so r.values is
            // exactly the number of parameters changed.
            for (int i = 0; i < r.values; ++i)
                f.values[PARAM_CHANNEL_FIRST + PARAM_CHANNEL_SUBS * i + CH_GAIN] ^= 1;
            if (r.name_change) f.names[0] = "Lead vox";
            ops_target_import(5);
            pending_import_publish(scene_file_build(f));
            serve(3000);
            ASSERT_NE(scene_preview_overlay(), nullptr);
            const bool en = std::strcmp(lang, "en") == 0;
            EXPECT_EQ(in_preview<QLabel>("preview_summary")->text(),
                      QString::fromUtf8(en ? r.en : r.zh));
            EXPECT_EQ(in_preview<strip_button>("preview_import")->text(),
                      QString::fromUtf8(en ? "Import" : "导入"));
            EXPECT_EQ(in_preview<strip_button>("preview_cancel")->text(),
                      QString::fromUtf8(en ? "Cancel" : "取消"));
            if (r.values == 1)
                save_shot(en ? "scene_import_preview_one" : "scene_import_preview_one_zh");
            tap(in_preview<strip_button>("preview_cancel"));
            serve(100);
            ASSERT_EQ(scene_preview_overlay(), nullptr);
        }
    }
    // The language is shared by the whole program, so it is put back for the tests that follow.
    lang_select("en");
}

TEST_F(mode_ui, import_in_the_preview_uploads_the_file_and_commits) {
    ops_target_import(5);
    pending_import_publish(changed_file());
    serve(3000);
    ASSERT_NE(scene_preview_overlay(), nullptr);
    tap(in_preview<strip_button>("preview_import"));
    serve(100);
    EXPECT_EQ(busy_text(), QStringLiteral("Importing to mode5..."));
    serve(1900);
    // The peer's scene is checked after the commit, two seconds after the tap, while the success
    // notice is still showing.
    EXPECT_TRUE(peer.committed);
    EXPECT_EQ(peer.mode.title, "Festival");
    EXPECT_EQ(peer.mode.names[0], "Lead vox");
    EXPECT_EQ(peer.mode.values[PARAM_CHANNEL_FIRST + CH_GAIN], 30);
    EXPECT_EQ(toast_text(), QStringLiteral("Import success!"));
    EXPECT_TRUE(notice_overlay()->isHidden());
    // Byte 3 names the mode being written, so no block may go to any other mode.
    for (const bytes& f : link.of_type(MSG_SCENE_WRITE))
        EXPECT_EQ(f[3], 5);
}

// A file without differences still opens the preview, but with a sentence of its own instead of a
// count of 0.
TEST_F(mode_ui, an_identical_file_says_so) {
    ops_target_import(5);
    pending_import_publish(scene_file_build(peer.mode));
    serve(3000);
    ASSERT_NE(scene_preview_overlay(), nullptr);
    EXPECT_EQ(in_preview<QLabel>("preview_summary")->text(),
              QStringLiteral("The file matches mode5: nothing will change."));
}

// The chooser opens where the user was last, lists folders and scene files, takes the mode's
// name, and leads from the file to the preview; the file opens to the exported text.
TEST_F(mode_ui, export_into_a_chosen_folder_then_import_from_it_through_the_chooser) {
    const QString base = QStringLiteral(QX_BINARY_DIR "/mode_ui_files");
    // Folders left by an earlier run would be listed too and spoil the count of entries below.
    QDir(base).removeRecursively();
    QDir().mkpath(base + "/shows 2027");
    std::ofstream((base + "/notes.txt").toStdString()) << "not a scene";
    ASSERT_EQ(settings_set_scene_folder(QFile::encodeName(base).constData()), 0);
    link.incoming = make_frame(MSG_MODE_NAME_READ, text_payload("Sunday service", {3}));
    serve(20);

    tap_tile(3);
    tap_button(MODE_BUTTON_EXPORT);
    EXPECT_EQ(busy_text(), QStringLiteral("Exporting mode3..."));
    serve(3000);
    // At this point the scene has been read from the peer but no place has been chosen, so success
    // must not be reported yet.
    EXPECT_NE(toast_text(), QStringLiteral("Export success!")) << "nothing is written yet";
    QPointer<file_chooser> save = chooser_ready();
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->kind(), file_chooser_kind::save);
    EXPECT_EQ(save->geometry(), window->rect()) << "over the whole screen";
    EXPECT_EQ(save->folder(), QFile::encodeName(base).toStdString()) << "the folder used last";
    EXPECT_EQ(save->name_field()->text(), QStringLiteral("Sunday service.scn"));
    EXPECT_EQ(save->name_field()->textFormat(), Qt::PlainText);
    ASSERT_EQ(save->entries().size(), 1u) << "the folder, not the text file";
    EXPECT_TRUE(save->entries()[0].folder);
    EXPECT_GE(save->list()->row_height(), 44);
    EXPECT_EQ(save->accept_button()->text(), QStringLiteral("Save"));
    EXPECT_EQ(save->cancel_button()->text(), QStringLiteral("Cancel"));
    for (QWidget* b :
         {static_cast<QWidget*>(save->up_button()), static_cast<QWidget*>(save->accept_button()),
          static_cast<QWidget*>(save->cancel_button()), static_cast<QWidget*>(save->name_field())})
        EXPECT_GE(b->height(), 44) << b->objectName().toStdString();
    tap_row(save, "shows 2027");
    ASSERT_EQ(chooser_ready(), save);
    EXPECT_EQ(path_shown(save), base + "/shows 2027");
    save_shot("scene_chooser_export");
    const int before = scene_files_written();
    tap(save->accept_button());
    wait_saved(before);
    const QString path = base + "/shows 2027/Sunday service.scn";
    ASSERT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(toast_text(), QStringLiteral("Export success!")) << "once the file is written";
    EXPECT_EQ(toast_label()->palette().color(QPalette::WindowText), rgb565(COLOR_OK));
    // Saving stores the folder that was used, which is how the import further down opens in it.
    EXPECT_EQ(settings_get_scene_folder(), QFile::encodeName(base + "/shows 2027").toStdString());

    // The stored bytes are scrambled.
    std::ifstream in(path.toStdString(), std::ios::binary);
    std::string stored((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(stored.substr(0, 2), "{\"");

    // The import opens in the same folder; "up" leads back, a tap goes in again.
    serve(3000);
    tap_tile(8);
    tap_button(MODE_BUTTON_IMPORT);
    QPointer<file_chooser> open = chooser_ready();
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->kind(), file_chooser_kind::open);
    EXPECT_EQ(open->name_field(), nullptr);
    EXPECT_EQ(open->accept_button()->text(), QStringLiteral("Open"));
    EXPECT_EQ(open->folder(), QFile::encodeName(base + "/shows 2027").toStdString());
    ASSERT_GE(open->row_of("Sunday service.scn"), 0);
    tap(open->up_button());
    ASSERT_EQ(chooser_ready(), open);
    EXPECT_EQ(open->folder(), QFile::encodeName(base).toStdString());
    tap_row(open, "shows 2027");
    ASSERT_EQ(chooser_ready(), open);
    // Going into a folder picks nothing in it, so "Open" gives a hint and the chooser stays.
    tap(open->accept_button());
    EXPECT_EQ(toast_text(), QStringLiteral("Select a file.")) << "nothing picked yet";
    tap_row(open, "Sunday service.scn");
    EXPECT_EQ(open->list()->selected(), open->row_of("Sunday service.scn"));
    save_shot("scene_chooser_import");
    tap(open->accept_button());
    // The file is read in real time and the mode it is compared with on the test clock, so a round
    // moves both.
    for (int i = 0; i < 200 && !scene_preview_overlay(); ++i) {
        QTest::qWait(5);
        serve(20);
    }
    ASSERT_NE(scene_preview_overlay(), nullptr) << "the opened file reached the preview";
    EXPECT_FALSE(open) << "the chooser has closed";
    EXPECT_EQ(in_preview<QLabel>("preview_file")->text(), QStringLiteral("File: Sunday service"));
}

// Saving over a file asks first; "Cancel" keeps the chooser and the file, "Replace" writes.
// A name without the suffix gets it; a name the disk cannot take is refused in the chooser.
TEST_F(mode_ui, saving_over_a_file_asks_first_and_bad_names_are_refused) {
    const QString dir = QStringLiteral(QX_BINARY_DIR "/mode_ui_replace");
    QDir(dir).removeRecursively();
    // This makes a folder, not a file. Typing "taken" gets the suffix and so meets it, which shows
    // that the check is made on the completed name.
    QDir().mkpath(dir + "/taken.scn");
    std::ofstream((dir + "/old.scn").toStdString()) << "old";
    ASSERT_EQ(settings_set_scene_folder(QFile::encodeName(dir).constData()), 0);
    tap_tile(2);
    tap_button(MODE_BUTTON_EXPORT);
    serve(3000);
    QPointer<file_chooser> save = chooser_ready();
    ASSERT_NE(save, nullptr);
    struct row {
        const char* typed;
        const char* refusal;
    };
    const row rows[] = {{"", "Enter a file name."},
                        {"a/b", "A file name cannot contain \"/\"."},
                        {"taken", "A folder of that name exists."}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.typed);
        // Removes the previous row's notice, so the text read below can only come from this row.
        toast_hide();
        type_name(save, r.typed);
        tap(save->accept_button());
        EXPECT_EQ(toast_text(), QString::fromUtf8(r.refusal));
        EXPECT_EQ(toast_label()->palette().color(QPalette::WindowText), rgb565(COLOR_ERROR));
        ASSERT_TRUE(save && save->isVisible());
    }
    tap_row(save, "old.scn");
    EXPECT_EQ(save->name_field()->text(), QStringLiteral("old.scn")) << "a tap takes its name";
    // The name is typed without its suffix, yet the question names "old.scn": the suffix is added
    // before the disk is asked whether the file exists.
    type_name(save, "old");
    tap(save->accept_button());
    ASSERT_NE(save->replace_box(), nullptr);
    EXPECT_EQ(save->replace_box()->findChild<QLabel*>("chooser_replace_text")->text(),
              QStringLiteral("\"old.scn\" already exists. Replace it?"));
    toast_hide();
    save_shot("scene_chooser_replace");
    tap(save->replace_cancel_button());
    settle();
    EXPECT_EQ(save->replace_box(), nullptr);
    ASSERT_TRUE(save && save->isVisible());
    serve(200);
    // Compared with 0 itself, not with an earlier reading, so no save may have been counted before
    // this point.
    EXPECT_EQ(scene_files_written(), 0);
    const int before = scene_files_written();
    tap(save->accept_button());
    ASSERT_NE(save->replace_box(), nullptr);
    tap(save->replace_button());
    wait_saved(before);
    EXPECT_EQ(toast_text(), QStringLiteral("Export success!"));
    // The old content was 3 bytes long, so a size like this shows that the scene took its place.
    EXPECT_GT(QFileInfo(dir + "/old.scn").size(), 20952);
}

// The name an export suggests is the mode's, made a file name.
TEST(scene_file_names, a_mode_name_becomes_a_file_name) {
    struct row {
        const char* mode_name;
        const char* file;
    };
    // A slash or an inner tab becomes "_", and blanks at the ends are dropped, so " 场景\t1 " gives
    // "场景_1.scn". Names with nothing usable left, being empty, blank or "..", fall back to "mode"
    // and the number passed in, here 3.
    const row rows[] = {{"Sunday service", "Sunday service.scn"},
                        {"AC/DC", "AC_DC.scn"},
                        {"", "mode3.scn"},
                        {"   ", "mode3.scn"},
                        {"..", "mode3.scn"},
                        {" 场景\t1 ", "场景_1.scn"},
                        {"<b>x</b>", "<b>x<_b>.scn"}};
    for (const row& r : rows)
        EXPECT_EQ(scene_file_name_for(r.mode_name, 3), r.file) << r.mode_name;
}

// With no folder used yet, or the one used last gone, the chooser opens in "scenes" of the
// working directory when there is one, else in the home folder.
TEST_F(mode_ui, the_chooser_starts_in_the_last_folder_else_a_default) {
    const QString scenes = QDir::current().absoluteFilePath("scenes");
    // Remembers whether the folder was there beforehand, so that the test deletes only one it made
    // itself.
    const bool had_scenes = QDir(scenes).exists();
    struct row {
        const char* name;
        const char* last;  // stored folder, "" none
        bool scenes_folder;
        QString expected;
    };
    // The rows go from no stored folder to a usable one. The default is reached in two ways, with
    // nothing stored and with a stored folder that does not exist; storing such a path succeeds,
    // so it is the chooser that has to notice.
    const row rows[] = {
        {"nothing stored, no scenes folder", "", false, QDir::homePath()},
        {"nothing stored, a scenes folder", "", true, scenes},
        {"the last folder is gone", "/nonexistent/shows", true, scenes},
        {"the last folder", "/", true, QStringLiteral("/")},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        if (had_scenes && !r.scenes_folder) continue;  // a folder of the user's own: left alone
        if (r.scenes_folder && !had_scenes) QDir().mkpath(scenes);
        if (!r.scenes_folder && !had_scenes) QDir(scenes).removeRecursively();
        // Forgets the folder stored for the previous row; a row with "" in `last` then runs with
        // none.
        std::remove(settings_path.c_str());
        if (*r.last) {
            ASSERT_EQ(settings_set_scene_folder(r.last), 0);
        }
        tap_tile(2);
        tap_button(MODE_BUTTON_IMPORT);
        QPointer<file_chooser> d = chooser_ready();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(QFile::decodeName(QByteArray::fromStdString(d->folder())), r.expected);
        tap(d->cancel_button());
        settle();
        EXPECT_FALSE(d && d->isVisible());
    }
    if (!had_scenes) QDir(scenes).removeRecursively();
}

TEST_F(mode_ui, the_chooser_speaks_chinese_in_the_chinese_interface) {
    const QString dir = QStringLiteral(QX_BINARY_DIR "/mode_ui_zh");
    QDir(dir).removeRecursively();
    QDir().mkpath(dir + "/演出");
    std::ofstream((dir + "/周日礼拜.scn").toStdString()) << "x";
    ASSERT_EQ(settings_set_scene_folder(QFile::encodeName(dir).constData()), 0);
    lang_select("zh-cn");
    tap_tile(4);
    tap_button(MODE_BUTTON_IMPORT);
    file_chooser* open = chooser_ready();
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->accept_button()->text(), QString::fromUtf8("打开文件"));
    EXPECT_EQ(open->cancel_button()->text(), QString::fromUtf8("取消"));
    // Both the folder and the file are listed. The file holds just "x", so it is its suffix and
    // not its content that brings it into the list.
    EXPECT_EQ(open->entries().size(), 2u);
    save_shot("scene_chooser_import_zh");
    tap(open->cancel_button());
    serve(100);
    tap_button(MODE_BUTTON_EXPORT);
    serve(3000);
    file_chooser* save = chooser_ready();
    ASSERT_NE(save, nullptr);
    // The mode has no name of its own here, so the suggestion comes from the default name in the
    // current language.
    EXPECT_EQ(save->name_field()->text(), QString::fromUtf8("模式4.scn"));
    EXPECT_EQ(save->accept_button()->text(), QString::fromUtf8("保存文件"));
    save_shot("scene_chooser_export_zh");
    tap(save->cancel_button());
    lang_select("en");
}

TEST_F(mode_ui, a_file_larger_than_a_scene_can_be_is_refused_before_it_is_read) {
    const QString dir = QStringLiteral(QX_BINARY_DIR "/mode_ui_big");
    QDir().mkpath(dir);
    {
        // The inner block closes the stream, so the whole file is on disk before the chooser looks
        // at it. One byte over the limit is the smallest size that has to be refused.
        std::ofstream big((dir + "/big.scn").toStdString(), std::ios::binary);
        big << std::string(SCENE_FILE_MAX + 1, ' ');
    }
    ASSERT_EQ(settings_set_scene_folder(QFile::encodeName(dir).constData()), 0);
    tap_tile(2);
    tap_button(MODE_BUTTON_IMPORT);
    file_chooser* open = chooser_ready();
    ASSERT_NE(open, nullptr);
    tap_row(open, "big.scn");
    tap(open->accept_button());
    // Stops at the first notice, before the time served can make it disappear again.
    for (int i = 0; i < 200 && toast_text().isEmpty(); ++i) {
        QTest::qWait(2);
        serve(20);
    }
    EXPECT_EQ(toast_text(), QStringLiteral("Invalid scene file!"));
    // Nothing was handed over for import, and so no read of the stored mode was started either.
    EXPECT_EQ(pending_import_take(), nullptr);
    EXPECT_TRUE(link.of_type(MSG_SCENE_READ).empty());
}

// A full or read-only disk: the file already there stays as it was, no temporary is left,
// and the user is told why in red instead of a success.
TEST_F(mode_ui, an_export_onto_a_failing_disk_keeps_the_old_file_and_says_why) {
    struct row {
        const char* name;
        bool (*make)(tiny_disk&);
        const char* notice;
    };
    const row rows[] = {
        {"full", [](tiny_disk& d) { return d.fill(); }, "Export fail: No space left on device"},
        {"read-only", [](tiny_disk& d) { return d.make_read_only(); },
         "Export fail: Read-only file system"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        tiny_disk disk;
        if (!disk.ready()) GTEST_SKIP() << "no private tmpfs here: " << disk.why_not();
        const std::string old_text = "the scene exported last week";
        // The stream is a temporary, closed at the end of the statement, so the old scene is on
        // disk before the disk is filled or made read-only.
        std::ofstream(disk.path("mode3.scn"), std::ios::binary) << old_text;
        ASSERT_TRUE(r.make(disk));
        // Listed after the disk was made to fail, so files which that step itself added are not
        // taken for leftovers. Hidden and system files are included, since a temporary file could
        // be either.
        const QStringList names = QDir(QString::fromStdString(disk.dir()))
                                      .entryList(QDir::Files | QDir::Hidden | QDir::System);
        // The file "mode3.scn" exists, so the export goes through the replace question and truly
        // tries to write over it.
        export_to(3, QString::fromStdString(disk.dir()), "mode3");
        EXPECT_EQ(toast_text(), QString::fromUtf8(r.notice));
        EXPECT_EQ(toast_label()->palette().color(QPalette::WindowText), rgb565(COLOR_ERROR));
        std::stringstream kept;
        kept << std::ifstream(disk.path("mode3.scn"), std::ios::binary).rdbuf();
        EXPECT_EQ(kept.str(), old_text);
        EXPECT_EQ(QDir(QString::fromStdString(disk.dir()))
                      .entryList(QDir::Files | QDir::Hidden | QDir::System),
                  names)
            << "a temporary file was left behind";
        // Otherwise the second row could start with the first row's notice still on screen.
        serve(3000);  // the notice goes
    }
}

}  // namespace
