// The history page with real taps: the snapshots listed newest first with a damaged file named,
// a snapshot compared by strip, two chosen strips restored (and only they written), the lock
// refusing, a scene file compared without an import; pictures of the page and the comparison
// in both languages under <build>/system_shots/.
#include <arpa/inet.h>
#include <QDir>
#include <QLabel>
#include <set>

#include "history/snapshot_taker.h"
#include "history/undo.h"
#include "link/transport.h"
#include "pages/scene_dialogs.h"
#include "scene/pending_import.h"
#include "scene/scene_file.h"
#include "system/history_page.h"
#include "system_fixture.h"
#include "widgets/check_button.h"
#include "widgets/file_chooser.h"
#include "widgets/strip_parts.h"
#include "widgets/text_list.h"

namespace {

using namespace system_test;

constexpr int HISTORY_ENTRY = 5;
constexpr int64_t T0 = 1767430800000;  // 2026-01-03 09:00 UTC

uint16_t ch(int index, int sub) {
    return param_id(BLOCK_CHANNEL, index, sub);
}

// Fixture with a store of three good snapshots and one damaged file in a temporary folder, and a
// mixer state that has since moved away from the newest snapshot. It ends on the history page.
class history_ui : public system_screen {
  protected:
    void SetUp() override {
        system_screen::SetUp();
        ASSERT_TRUE(store.isValid());
        // Redirects the snapshots to the temporary folder before any are written, so the test does
        // not touch the user's own store.
        snapshot_root_override(store.path().toStdString());
        // The mirror of a mixer: a finished read from a peer.
        app.link_type = LINK_UDP;
        // The address is kept in network byte order, hence htonl. It comes back in the newest row
        // as 127.0.0.1.
        peer_address_set(htonl(INADDR_LOOPBACK));
        read_complete_set(true);
        snapshot_device_seen("Stage R90");
        // The state the snapshot keeps, then what changed since.
        then = snapshot_capture(SNAPSHOT_CAUSE_IMPORT);
        // Two hours after T0, which makes this snapshot newer than the two written in the loop
        // below, at T0 and one second later.
        then.time_ms = T0 + 2 * 3600 * 1000;
        then.values[ch(0, CH_FADER)] = 700;
        then.values[ch(1, CH_GAIN)] = 30;
        then.values[ch(2, CH_PAN)] = 10;
        then.strip_names[1] = "Snare";
        for (int k = 0; k < 2; ++k) {
            snapshot_doc older = then;
            older.time_ms = T0 + k * 1000;
            older.cause = k == 0 ? SNAPSHOT_CAUSE_READ : SNAPSHOT_CAUSE_EQ_RESET;
            older.device = "FOH";
            ASSERT_EQ(snapshot_store_write(store.path().toStdString(), older, k).error, 0);
        }
        // The 5 passed here shows up in the path as -0005. The damaged copy takes the same path
        // with -0009, so both lie in the same folder.
        const snapshot_write_result newest =
            snapshot_store_write(store.path().toStdString(), then, 5);
        ASSERT_EQ(newest.error, 0);
        // A file someone cut short sits beside them.
        damaged = QDir(QString::fromStdString(newest.path)).dirName();
        damaged.replace(QStringLiteral("-0005"), QStringLiteral("-0009"));
        QFile f(QString::fromStdString(newest.path)
                    .replace(QStringLiteral("-0005"), QStringLiteral("-0009")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Only the first 5000 bytes are written, so the page must report the file as incomplete
        // and not list it.
        f.write(snapshot_build(then).substr(0, 5000).c_str());
        f.close();
        // The live values now differ from the snapshot in three places: CH1's fader 500 against
        // 700, CH2's gain 20 against 30, CH3's pan 50 against 10. CH2's name differs as well.
        param_put(ch(0, CH_FADER), 500);
        param_put(ch(1, CH_GAIN), 20);
        param_put(ch(2, CH_PAN), 50);
        // The page is opened last, when the store and the live values are complete.
        open_entry(HISTORY_ENTRY);
        st = history_page_state_get();
        ASSERT_NE(st, nullptr);
    }

    void tap_row(int i) {
        // Aims at the middle of row i: row 1 gives one and a half row heights. This fits as long
        // as the list is not scrolled.
        tap(st->list, QPoint(200, i * HISTORY_ROW_HEIGHT + HISTORY_ROW_HEIGHT / 2));
        settle();
    }
    // Ids of every write frame sent since the last clear.
    std::set<int> written_ids() const {
        std::set<int> ids;
        // Each entry is four bytes, the id with its high byte first and then the value, and the
        // last two bytes of a frame are no entry. The set keeps an id once, however often it was
        // written.
        for (const bytes& f : link.of_type(MSG_PARAM_WRITE))
            for (size_t at = FRAME_HEADER_SIZE; at + 4 <= f.size() - 2; at += 4)
                ids.insert(f[at] << 8 | f[at + 1]);
        return ids;
    }
    check_button* strip_check(const char* name) {
        // The space after the name keeps "CH1" from matching "CH10". The result is null when that
        // strip has no difference to show.
        for (check_button* b : history_compare().strips)
            if (b->text().startsWith(QString::fromUtf8(name) + " ")) return b;
        return nullptr;
    }

    QTemporaryDir store;
    snapshot_doc then;
    QString damaged;
    history_page_state* st = nullptr;
};

TEST_F(history_ui, lists_snapshots_newest_first_and_names_a_damaged_file) {
    EXPECT_EQ(frame->title->text(), QStringLiteral("History"));
    // The damaged file is not among the three; it is named in the separate line checked at the
    // end.
    ASSERT_EQ(st->list->count(), 3);
    EXPECT_TRUE(st->list->isVisible());
    EXPECT_EQ(st->count->text(), QStringLiteral("3 snapshots"));
    const QString newest = st->list->row(0)->text + st->list->row(0)->suffix;
    EXPECT_TRUE(newest.contains(QStringLiteral("Before an import"))) << newest.toStdString();
    EXPECT_TRUE(newest.contains(QStringLiteral("Stage R90 (127.0.0.1)"))) << newest.toStdString();
    EXPECT_TRUE(st->list->row(1)->text.contains(QStringLiteral("Before an EQ reset")));
    EXPECT_TRUE(st->list->row(2)->text.contains(QStringLiteral("After a full read")));
    EXPECT_TRUE(st->list->row(2)->suffix.contains(QStringLiteral("FOH")));
    EXPECT_GE(st->list->row_height(), 56) << "rows a finger can hit";
    EXPECT_TRUE(st->refused->isVisible());
    EXPECT_TRUE(st->refused->text().contains(damaged)) << st->refused->text().toStdString();
    EXPECT_TRUE(st->refused->text().contains(QStringLiteral("file incomplete")));
}

TEST_F(history_ui, compare_shows_each_strip_and_restores_only_the_chosen_ones) {
    tap_row(0);
    // These are pointers into the open comparison. After the restore the parts are fetched again,
    // because the layer is gone by then.
    history_compare_parts p = history_compare();
    ASSERT_NE(p.layer, nullptr);
    EXPECT_TRUE(p.layer->isVisible());
    EXPECT_TRUE(p.summary->text().startsWith(QStringLiteral("3 values differ, 1 name differs")))
        << p.summary->text().toStdString();
    ASSERT_NE(strip_check("CH1"), nullptr);
    ASSERT_NE(strip_check("CH2"), nullptr);
    ASSERT_NE(strip_check("CH3"), nullptr);
    // In the surface's units, now then snapshot.
    EXPECT_TRUE(p.details[1]->text().contains(QStringLiteral("Snare")))
        << p.details[1]->text().toStdString();
    EXPECT_TRUE(p.details[0]->text().contains(QStringLiteral("dB")))
        << p.details[0]->text().toStdString();

    link.sent.clear();
    tap(strip_check("CH1"));
    tap(strip_check("CH2"));
    EXPECT_TRUE(strip_check("CH1")->isChecked());
    EXPECT_FALSE(strip_check("CH3")->isChecked());
    // Read before the restore, so that the loop below can tell when the snapshot it triggers has
    // been written.
    const int before = snapshot_writes_done();
    tap(p.restore_chosen);
    run(600);
    EXPECT_EQ(history_compare().layer, nullptr) << "the comparison closes after the restore";
    EXPECT_EQ(toast_text(), "2 values restored");
    EXPECT_EQ(param_get(ch(0, CH_FADER)), 700);
    EXPECT_EQ(param_get(ch(1, CH_GAIN)), 30);
    EXPECT_EQ(param_get(ch(2, CH_PAN)), 50) << "CH3 was not chosen";
    // The name comes back with its strip, but the toast counts values only, and no parameter id
    // beyond the two chosen ones is written.
    EXPECT_STREQ(strip_name(1), "Snare");
    const std::set<int> ids = written_ids();
    EXPECT_EQ(ids, (std::set<int>{ch(0, CH_FADER), ch(1, CH_GAIN)}));
    EXPECT_FALSE(undo_action_open());
    // What the restore replaced was kept first.
    for (int k = 0; k < 200 && snapshot_writes_done() == before; ++k) {
        // The write needs real time to finish, so ticks alternate with short waits, for at most
        // 200 rounds of 5 ms or about a second.
        snapshot_tick();
        QTest::qWait(5);
    }
    EXPECT_EQ(snapshot_last_result().error, 0);
    snapshot_doc kept;
    ASSERT_EQ(snapshot_file_load(snapshot_last_result().path, kept), SNAPSHOT_OK);
    EXPECT_EQ(kept.cause, SNAPSHOT_CAUSE_RESTORE);
    // 500 is the fader before the restore. A snapshot taken too late would hold 700.
    EXPECT_EQ(kept.values[ch(0, CH_FADER)], 500);
}

TEST_F(history_ui, a_locked_surface_restores_nothing) {
    tap_row(0);
    // Set straight in the table, after the comparison was opened, so the lock meets a restore that
    // is already on offer.
    param_put(PARAM_LOCK_STATE, 1);
    link.sent.clear();
    tap(history_compare().restore_all);
    run(300);
    EXPECT_EQ(toast_text(), "Surface Locked");
    EXPECT_EQ(param_get(ch(0, CH_FADER)), 500);
    EXPECT_TRUE(written_ids().empty());
    EXPECT_NE(history_compare().layer, nullptr) << "the comparison stays for after the unlock";
}

TEST_F(history_ui, a_scene_file_is_compared_without_an_import) {
    // Tapped before the file arrives: this is what makes the next published scene open as a
    // comparison and not as an import.
    tap(st->compare_file);
    scene_content file;
    file.title = "Sunday";
    file.values = then.values;
    file.names[1] = "Snare";
    pending_import_publish(scene_file_build(file));
    run(100);
    history_compare_parts p = history_compare();
    ASSERT_NE(p.layer, nullptr);
    EXPECT_EQ(p.source->text(), QStringLiteral("File: Sunday"));
    // A scene file can only be looked at here, so the restore buttons do not exist and the strip
    // checks are disabled.
    EXPECT_EQ(p.restore_all, nullptr);
    EXPECT_EQ(p.restore_chosen, nullptr);
    ASSERT_NE(strip_check("CH1"), nullptr);
    EXPECT_FALSE(strip_check("CH1")->isEnabled());
    EXPECT_TRUE(written_ids().empty());
    EXPECT_EQ(param_get(ch(0, CH_FADER)), 500);
    tap(p.close);
    settle();
    EXPECT_EQ(history_compare().layer, nullptr);
}

TEST_F(history_ui, a_snapshot_exported_through_the_file_chooser_is_a_scene_file_of_it) {
    tap_row(0);
    ASSERT_NE(history_compare().export_scene, nullptr);
    tap(history_compare().export_scene);
    file_chooser* d = scene_dialog_current();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->kind(), file_chooser_kind::save);
    EXPECT_EQ(d->name(), history_export_name(then.time_ms));
    EXPECT_EQ(d->name().substr(0, 9), "snapshot-");
    QTemporaryDir out;
    d->open_folder(QFile::encodeName(out.path()).toStdString());
    // The folder is read in the background. The chooser is accepted only when that is over, or
    // when the rounds run out.
    for (int k = 0; k < 200 && d->reading(); ++k) {
        run(20);
        QTest::qWait(2);
    }
    // The count before accepting; the loop waits until it moves, so the file is complete when it
    // is opened below.
    const int written = scene_files_written();
    d->accept();
    for (int k = 0; k < 200 && scene_files_written() == written; ++k) {
        run(20);
        QTest::qWait(2);
    }
    QFile f(out.path() + "/" + QString::fromStdString(history_export_name(then.time_ms)));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    std::string text = f.readAll().toStdString();
    // The file on disk is scrambled. Running its bytes through the same function again gives back
    // the text the parser expects.
    scene_scramble(reinterpret_cast<uint8_t*>(text.data()), text.size());
    scene_content back;
    ASSERT_EQ(scene_file_parse(text, back), SCENE_FILE_OK);
    EXPECT_EQ(back.values, then.values);
    EXPECT_EQ(back.names[1], "Snare");
}

TEST_F(history_ui, a_failed_write_says_so_and_keeps_the_earlier_snapshots) {
    // Without this handler the result of a write would not reach the page's toast.
    snapshot_result_set(history_write_notice);
    const size_t before = snapshot_store_list(store.path().toStdString()).entries.size();
    // A store the disk refuses: its folder is a file.
    const std::string blocked = store.path().toStdString() + "/blocked";
    // Opening a temporary QFile for writing creates an empty file and closes it at once. Used as
    // the store's root, it makes each path below it fail with "Not a directory", the system's own
    // text in the toast.
    QFile(QString::fromStdString(blocked)).open(QIODevice::WriteOnly);
    snapshot_root_override(blocked);
    ASSERT_TRUE(snapshot_before(SNAPSHOT_CAUSE_COPY));
    for (int k = 0; k < 200 && snapshot_writes_waiting() > 0; ++k) {
        snapshot_tick();
        QTest::qWait(5);
    }
    settle();
    EXPECT_EQ(toast_text(), "Snapshot not saved: Not a directory. Every earlier snapshot is kept.");
    // Compared in the original store, which the failed write must leave as it was.
    EXPECT_EQ(snapshot_store_list(store.path().toStdString()).entries.size(), before);
}

class history_shots : public history_ui, public ::testing::WithParamInterface<const char*> {};

TEST_P(history_shots, page_and_comparison) {
    lang_select(GetParam());
    global_bar_retranslate();
    // The fixture opened the page in English. Going home and back in builds it again in the chosen
    // language, and st has to be fetched anew.
    tap(bar->home_tile());
    tap(bar->settings_tile());
    open_entry(HISTORY_ENTRY);
    st = history_page_state_get();
    const QString dir = QStringLiteral(QX_BINARY_DIR "/system_shots");
    QDir().mkpath(dir);
    settle();
    EXPECT_TRUE(window->grab().save(dir + "/history_page_" + GetParam() + ".png"));
    tap_row(0);
    ASSERT_NE(history_compare().layer, nullptr);
    tap(history_compare().strips[0]);
    settle();
    EXPECT_TRUE(window->grab().save(dir + "/history_compare_" + GetParam() + ".png"));
    if (std::string(GetParam()) == "zh-cn") {
        EXPECT_EQ(frame->title->text(), QStringLiteral("历史记录"));
        EXPECT_EQ(history_compare().restore_chosen->text(), QStringLiteral("恢复所选"));
    } else {
        EXPECT_EQ(history_compare().restore_chosen->text(), QStringLiteral("Restore Chosen"));
    }
    // The language is shared by the whole program, so it is put back for the tests that run later.
    lang_select("en");
}

INSTANTIATE_TEST_SUITE_P(lang, history_shots, ::testing::Values("en", "zh-cn"),
                         [](const auto& info) {
                             // gtest allows only letters, digits and underscores in these names,
                             // so "zh-cn" with its hyphen is shortened to zh.
                             return std::string(info.param) == "en" ? "en" : "zh";
                         });

}  // namespace
