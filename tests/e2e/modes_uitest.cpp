// Modes and scene files on the whole surface against qxr90-sim over loopback UDP: a mode
// exported to a file and imported into another mode through the preview ends up equal in the
// simulator; a recall the data center never answers fails after about 5 s; a panel recall key
// during a pending recall is ignored; a lock during an import's preview read holds every write
// until the data center unlocks; a file holding only the main fader changes that one value of
// the mode and leaves every other as it was; a file with a value its parameter cannot hold is
// refused with the value named, and nothing is sent; the title a file brings becomes the
// mode's name on its tile, read again after the import; an import undone from the global bar
// puts the mode back as it was and redo brings the file again, but never over a mode saved
// since.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <map>

#include "history/undo.h"
#include "pages/global_bar.h"
#include "pages/mode_keys.h"
#include "pages/mode_page.h"
#include "pages/scene_dialogs.h"
#include "pages/scene_transfer.h"
#include "pages/undo_control.h"
#include "protocol/outbound.h"
#include "scene/pending_import.h"
#include "scene/scene_file.h"
#include "scene/scene_test_util.h"
#include "sim_process.h"
#include "surface_session.h"
#include "system/lock_dialogs.h"
#include "widgets/confirm_dialog.h"
#include "widgets/file_chooser.h"
#include "widgets/strip_parts.h"
#include "widgets/text_entry.h"
#include "widgets/text_list.h"

namespace {

constexpr int CONNECT_LIMIT_MS = 5000;
constexpr int READ_LIMIT_MS = 15000;
constexpr int TARGET = 4;
constexpr int MAIN_FADER = PARAM_MAIN_LEFT_FADER;

struct stored_mode {
    std::string title;
    std::map<int, std::string> names;
    std::vector<uint16_t> values;
};

class modes_e2e : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(sim.start({"-v"})) << "qxr90-sim did not start from " QX_BINARY_DIR;
        drain.setInterval(20);
        QObject::connect(&drain, &QTimer::timeout, [this] {
            for (int k = 0; k < 200; ++k) {
                std::string line = sim.read_line(0);
                if (line.empty()) break;
                if (events.size() < 100000) events.push_back(std::move(line));
            }
        });
        drain.start();
        surface.start(static_cast<uint16_t>(sim.udp_port),
                      e2e::loopback_discovery(static_cast<uint16_t>(sim.udp_port)));
        ASSERT_TRUE(surface.connect_first_device(CONNECT_LIMIT_MS));
        ASSERT_TRUE(surface.wait_read_finished(READ_LIMIT_MS));
        widget_test::click(global_bar_get()->settings_tile());
        ASSERT_TRUE(QTest::qWaitFor([] { return mode_page_state_get() != nullptr; }, 2000));
        st = mode_page_state_get();
    }
    void TearDown() override {
        drain.stop();
        surface.stop();
        sim.stop();
    }

    // The simulator's stored mode through "mode-dump" (the drain is paused meanwhile).
    stored_mode dump(int mode) {
        drain.stop();
        sim.command("mode-dump " + std::to_string(mode));
        stored_mode m;
        bool in = false;
        for (int k = 0; k < 10000; ++k) {
            const std::string line = sim.read_line(5000);
            if (line.empty()) break;
            if (line == "mode " + std::to_string(mode) + " begin") {
                in = true;
            } else if (line == "mode " + std::to_string(mode) + " end") {
                break;
            } else if (in && line.rfind("title=", 0) == 0) {
                m.title = line.substr(6);
            } else if (in && line.rfind("name ", 0) == 0) {
                const auto eq = line.find('=');
                m.names[std::stoi(line.substr(5, eq - 5))] = line.substr(eq + 1);
            } else if (in) {
                const auto eq = line.find('=');
                if (eq != std::string::npos)
                    m.values.push_back(static_cast<uint16_t>(std::stoul(line.substr(eq + 1))));
            }
        }
        drain.start();
        return m;
    }
    bool wait_toast(const char* text, int limit_ms) {
        return QTest::qWaitFor(
            [&] { return toast_visible() && toast_label()->text() == QString::fromUtf8(tr(text)); },
            limit_ms);
    }
    bool wait_toast_starting(const QString& start, int limit_ms) {
        return QTest::qWaitFor(
            [&] { return toast_visible() && toast_label()->text().startsWith(start); }, limit_ms);
    }
    // Stored mode `mode` at the simulator (the drain is paused meanwhile).
    std::vector<uint16_t> stored(int mode) {
        drain.stop();
        std::vector<uint16_t> values = sim.mode_table(mode);
        drain.start();
        return values;
    }
    // Import into the target with the chooser's answer given as its worker gives it.
    void import_file(const std::string& text) {
        widget_test::click(st->tiles[TARGET - 1]);
        widget_test::click(st->buttons[MODE_BUTTON_IMPORT]);
        file_chooser* d = chooser_ready();
        ASSERT_NE(d, nullptr);
        widget_test::click(d->cancel_button());
        pending_import_publish(text);
    }
    QString in_preview(const char* name) {
        auto* l = scene_preview_overlay()->findChild<QLabel*>(name);
        return l ? l->text() : QString();
    }
    // The chooser on screen once its folder has been read, or null.
    static file_chooser* chooser_ready() {
        file_chooser* d = nullptr;
        const bool ready = QTest::qWaitFor(
            [&] {
                d = scene_dialog_current();
                return d && d->isVisible() && !d->reading();
            },
            8000);
        return ready ? d : nullptr;
    }
    // A scene file of the surface's own values under another title, alone in a fresh `dir`.
    void write_own_values_file(const QString& dir, const char* name, const char* title) {
        scene_content f;
        const auto now = param_values();
        std::copy(now.begin(), now.end(), f.values.begin());
        f.title = title;
        std::string text = scene_file_build(f);
        scene_scramble(reinterpret_cast<uint8_t*>(text.data()), text.size());
        QDir(dir).removeRecursively();
        QDir().mkpath(dir);
        QFile out(dir + "/" + name);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_EQ(out.write(text.data(), static_cast<qint64>(text.size())),
                  static_cast<qint64>(text.size()));
    }
    // In the chooser on screen: goes to `dir`, then saves under `name` typed into the name
    // field, or opens the file `name` with a tap on its row; confirms with its button.
    bool choose_file(const QString& dir, const char* name) {
        QPointer<file_chooser> d = chooser_ready();
        if (!d) return false;
        d->open_folder(QFile::encodeName(dir).toStdString());
        if (chooser_ready() != d) return false;
        if (d->kind() == file_chooser_kind::save) {
            widget_test::click(d->name_field());
            QLineEdit* edit = text_entry_editor();
            if (!edit) return false;
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Backspace);
            QTest::keyClicks(edit, name);
            QTest::keyClick(edit, Qt::Key_Return);
        } else {
            const int row = d->row_of(name);
            if (row < 0) return false;
            text_list* list = d->list();
            list->scroll_to(row);
            const int h = list->row_height();
            widget_test::click(list,
                               QPoint(list->width() / 2, 2 + row * h + list->offset() + h / 2));
            if (list->selected() != row) return false;
        }
        widget_test::click(d->accept_button());
        if (d && d->replace_box()) widget_test::click(d->replace_button());
        return true;
    }

    // Simulator event lines since `from` that are writes: values, names, modes, scene stores.
    int writes_since(size_t from) const {
        int n = 0;
        for (size_t i = from; i < events.size(); ++i) {
            const std::string& e = events[i];
            for (const char* w : {"] write ", " store", " commit", "] rename "})
                if (e.find(w) != std::string::npos) {
                    ++n;
                    break;
                }
        }
        return n;
    }

    sim_process sim;
    std::vector<std::string> events;
    QTimer drain;
    e2e::surface_session surface;
    mode_page_state* st = nullptr;
};

TEST_F(modes_e2e, a_mode_exported_and_imported_through_the_preview_equals_its_source) {
    // Mode 3 gets its own values and a strip name, saved from the page.
    sim.command("set 72 1111 600 1122 1577 333");
    strip_name_set(0, "Lead vox");
    ASSERT_TRUE(QTest::qWaitFor([] { return param_get(600) == 1122; }, 3000));
    QTest::qWait(500);  // the name's write reaches the data center before the save
    // Setting up a distinct mode 3: the save is repeated until the name's write, which the
    // engine may send after the save, has reached the data center.
    widget_test::click(st->tiles[2]);
    stored_mode saved;
    for (int attempt = 0; attempt < 5 && saved.names.count(0) == 0; ++attempt) {
        widget_test::click(st->buttons[MODE_BUTTON_SAVE]);
        widget_test::click(confirm_dialog().action);
        ASSERT_TRUE(wait_toast("保存成功!", 6000));
        saved = dump(3);
        if (saved.names.count(0) == 0) QTest::qWait(500);
    }
    ASSERT_EQ(saved.names.count(0), 1u) << "the saved mode holds the strip name";

    const QString dir = QStringLiteral(QX_BINARY_DIR "/modes_e2e_files");
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    const int written = scene_files_written();
    widget_test::click(st->buttons[MODE_BUTTON_EXPORT]);
    ASSERT_TRUE(QTest::qWaitFor([] { return scene_dialog_current() != nullptr; }, 8000));
    ASSERT_TRUE(choose_file(dir, "mode3"));
    ASSERT_TRUE(wait_toast("导出成功!", 3000)) << "once the file is written";
    ASSERT_TRUE(QTest::qWaitFor([&] { return scene_files_written() > written; }, 3000));
    ASSERT_TRUE(QFileInfo(dir + "/mode3.scn").size() > 20952);

    widget_test::click(st->tiles[4]);
    widget_test::click(st->buttons[MODE_BUTTON_IMPORT]);
    ASSERT_TRUE(choose_file(dir, "mode3.scn"));
    ASSERT_TRUE(QTest::qWaitFor([] { return scene_preview_overlay() != nullptr; }, 8000));
    QWidget* preview = scene_preview_overlay();
    const QString summary = preview->findChild<QLabel*>("preview_summary")->text();
    EXPECT_TRUE(summary.endsWith("parameters will change")) << summary.toStdString();
    const stored_mode before = dump(5);
    EXPECT_NE(before.values, dump(3).values) << "nothing was written before Import";
    {
        const QImage shot = surface.window()->grab().toImage();
        QDir().mkpath(QStringLiteral(QX_BINARY_DIR "/e2e_shots"));
        EXPECT_TRUE(shot.save(QStringLiteral(QX_BINARY_DIR "/e2e_shots/scene_import_preview.png")));
    }
    widget_test::click(preview->findChild<strip_button*>("preview_import"));
    ASSERT_TRUE(wait_toast("导入成功!", 10000));

    const stored_mode three = dump(3), five = dump(5);
    ASSERT_EQ(three.values.size(), static_cast<size_t>(PARAM_COUNT));
    ASSERT_EQ(five.values.size(), static_cast<size_t>(PARAM_COUNT));
    int differ = 0;
    for (int id = 0; id < PARAM_COUNT; ++id)
        if (five.values[id] != three.values[id] && differ++ < 5)
            ADD_FAILURE() << "id " << id << ": " << five.values[id] << " vs " << three.values[id]
                          << " (before " << before.values[id] << ")";
    EXPECT_EQ(five.values, three.values);
    EXPECT_EQ(five.names, three.names);
    ASSERT_EQ(five.names.count(0), 1u)
        << three.names.size() << " " << five.title << " " << three.title;
    EXPECT_EQ(five.names.at(0), "Lead vox");
    EXPECT_EQ(five.title, three.title);
    EXPECT_EQ(five.values[600], 1122);
}

TEST_F(modes_e2e, a_recall_never_acknowledged_fails_and_a_panel_key_meanwhile_is_ignored) {
    sim.command("silent");
    QTest::qWait(100);
    widget_test::click(st->tiles[1]);
    widget_test::click(st->buttons[MODE_BUTTON_CALL]);
    ASSERT_EQ(mode_recall_pending(), 2);
    QTest::qWait(200);  // its first send reached the silent data center
    sim.command("talk");
    sim.command("key 3");  // the panel's recall of mode 4, while mode 2 is pending
    QTest::qWait(300);
    EXPECT_FALSE(mode_key_blink_running());
    EXPECT_EQ(st->selected_mode(), 2);
    sim.command("silent");
    ASSERT_TRUE(QTest::qWaitFor([] { return !notice_overlay()->isHidden(); }, 1500))
        << mode_op_running() << mode_recall_succeeded() << mode_recall_pending() << " "
        << (toast_visible() ? toast_label()->text().toStdString() : "");
    EXPECT_EQ(notice_label()->text(), QStringLiteral("Calling mode2..."));
    ASSERT_TRUE(QTest::qWaitFor(
        [] { return notice_label()->text() == QString::fromUtf8(tr("调用失败!")); }, 6000));
    EXPECT_TRUE(QTest::qWaitFor([] { return notice_overlay()->isHidden(); }, 2000));
    // With nothing pending the same key recalls mode 4 and blinks its lamp.
    sim.command("talk");
    ASSERT_TRUE(QTest::qWaitFor([] { return mode_recall_pending() == 0; }, 3000));
    QTest::qWait(300);
    sim.command("key 3");
    EXPECT_TRUE(QTest::qWaitFor([] { return mode_key_blink_running(); }, 2000));
    EXPECT_EQ(st->selected_mode(), 4);
}

TEST_F(modes_e2e, a_lock_during_the_preview_read_holds_every_write_until_unlocked) {
    const QString dir = QStringLiteral(QX_BINARY_DIR "/modes_e2e_lock");
    ASSERT_NO_FATAL_FAILURE(write_own_values_file(dir, "locked.scn", "Locked import"));

    widget_test::click(st->tiles[4]);
    widget_test::click(st->buttons[MODE_BUTTON_IMPORT]);
    ASSERT_TRUE(choose_file(dir, "locked.scn"));
    ASSERT_TRUE(QTest::qWaitFor([] { return scene_transfer_running(); }, 3000));
    // The mixer is locked while the target mode is being read.
    sim.command("set 2291 1");
    ASSERT_TRUE(QTest::qWaitFor([] { return lock_dialog_visible(); }, 3000));
    const size_t locked_at = events.size();
    ASSERT_TRUE(QTest::qWaitFor([] { return scene_preview_overlay() != nullptr; }, 8000));
    QWidget* preview = scene_preview_overlay();
    auto* import = preview->findChild<strip_button*>("preview_import");
    ASSERT_NE(import, nullptr);

    // The unlock screen stays on top: a tap on "Import" lands on it.
    QWidget* screen = surface.window()->surface();
    const QPoint at = import->mapTo(screen, import->rect().center());
    QWidget* hit = screen->childAt(at);
    ASSERT_NE(hit, nullptr);
    EXPECT_TRUE(lock_dialog().layer == hit || lock_dialog().layer->isAncestorOf(hit));
    {
        const QImage shot = surface.window()->grab().toImage();
        QDir().mkpath(QStringLiteral(QX_BINARY_DIR "/e2e_shots"));
        EXPECT_TRUE(shot.save(QStringLiteral(QX_BINARY_DIR "/e2e_shots/locked_over_preview.png")));
    }
    widget_test::click(import);
    scene_preview_accept();  // nor does the preview take it any other way
    QTest::qWait(1500);
    EXPECT_EQ(scene_preview_overlay(), preview);
    EXPECT_EQ(writes_since(locked_at), 0) << "no write frame leaves while locked";

    sim.command("set 2291 0");
    ASSERT_TRUE(QTest::qWaitFor([] { return !lock_dialog_visible(); }, 3000));
    EXPECT_TRUE(preview->isVisible());
    widget_test::click(import);
    ASSERT_TRUE(wait_toast("导入成功!", 10000));
    EXPECT_GT(writes_since(locked_at), 0);
    EXPECT_EQ(dump(5).title, "Locked import");
}

// The title a file brings is the mode's name: after the import the mode's tile shows it,
// read again from the data center.
TEST_F(modes_e2e, an_import_renames_the_mode_on_its_tile) {
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return st->names[TARGET - 1]->text() == QStringLiteral("Mode 4"); }, 3000))
        << st->names[TARGET - 1]->text().toStdString();
    const QString dir = QStringLiteral(QX_BINARY_DIR "/modes_e2e_rename");
    ASSERT_NO_FATAL_FAILURE(write_own_values_file(dir, "festival.scn", "Festival night"));
    widget_test::click(st->tiles[TARGET - 1]);
    widget_test::click(st->buttons[MODE_BUTTON_IMPORT]);
    ASSERT_TRUE(choose_file(dir, "festival.scn"));
    ASSERT_TRUE(QTest::qWaitFor([] { return scene_preview_overlay() != nullptr; }, 8000));
    widget_test::click(scene_preview_overlay()->findChild<strip_button*>("preview_import"));
    ASSERT_TRUE(wait_toast("导入成功!", 10000));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return st->names[TARGET - 1]->text() == QStringLiteral("Festival night"); }, 3000))
        << st->names[TARGET - 1]->text().toStdString();
    EXPECT_EQ(dump(TARGET).title, "Festival night");
    {
        const QImage shot = surface.window()->grab().toImage();
        QDir().mkpath(QStringLiteral(QX_BINARY_DIR "/e2e_shots"));
        EXPECT_TRUE(shot.save(QStringLiteral(QX_BINARY_DIR "/e2e_shots/import_renamed_tile.png")));
    }
}

TEST_F(modes_e2e, a_file_with_only_the_main_fader_writes_that_one_value) {
    const std::vector<uint16_t> before = stored(TARGET);
    ASSERT_EQ(before.size(), static_cast<size_t>(PARAM_COUNT));
    const uint16_t fader = before[MAIN_FADER] == (0x8000 | 1100) ? 0x8000 | 1050 : 0x8000 | 1100;
    doc_parts file;
    file.data = record(MAIN_FADER, fader);
    import_file(make_doc(file));

    ASSERT_TRUE(QTest::qWaitFor([] { return scene_preview_overlay() != nullptr; }, 8000));
    EXPECT_EQ(in_preview("preview_summary").toStdString(), "1 parameter will change");
    EXPECT_EQ(in_preview("preview_absent").toStdString(),
              std::to_string(PARAM_COUNT - 1) +
                  " parameters are not in the file and keep their current values");
    widget_test::click(scene_preview_overlay()->findChild<strip_button*>("preview_import"));
    ASSERT_TRUE(wait_toast("导入成功!", 10000));

    const std::vector<uint16_t> after = stored(TARGET);
    ASSERT_EQ(after.size(), static_cast<size_t>(PARAM_COUNT));
    int differ = 0;
    for (int id = 0; id < PARAM_COUNT; ++id) {
        const uint16_t want = id == MAIN_FADER ? fader : before[id];
        if (after[id] != want && differ++ < 5)
            ADD_FAILURE() << "id " << id << ": " << after[id] << ", was " << before[id];
    }
    EXPECT_EQ(differ, 0) << "ids changed besides the main fader";
}

TEST_F(modes_e2e, a_value_outside_its_range_is_refused_and_nothing_is_written) {
    const std::vector<uint16_t> before = stored(TARGET);
    ASSERT_EQ(before.size(), static_cast<size_t>(PARAM_COUNT));
    doc_parts file;
    file.data = record(MAIN_FADER, 0xFFFF);
    import_file(make_doc(file));

    ASSERT_TRUE(wait_toast_starting(QStringLiteral("The file holds a value out of range: "), 8000));
    EXPECT_TRUE(toast_label()->text().endsWith(QStringLiteral(" = 65535")))
        << toast_label()->text().toStdString();
    EXPECT_EQ(scene_preview_overlay(), nullptr);
    EXPECT_FALSE(scene_transfer_running());
    EXPECT_EQ(stored(TARGET), before);
}

// An import is one action: undo puts the mode back as the preview read it (values and title),
// redo brings the file's content again.
TEST_F(modes_e2e, an_import_undone_leaves_the_mode_as_before_and_redo_imports_it_again) {
    const stored_mode before = dump(TARGET);
    ASSERT_EQ(before.values.size(), static_cast<size_t>(PARAM_COUNT));
    // The surface's own values with three of them moved, under a title of its own.
    scene_content f;
    const auto now = param_values();
    std::copy(now.begin(), now.end(), f.values.begin());
    for (int id : {MAIN_FADER, int{param_id(BLOCK_CHANNEL, 0, CH_FADER)},
                   int{param_id(BLOCK_CHANNEL, 3, CH_FADER)}})
        f.values[id] =
            static_cast<uint16_t>(f.values[id] == (0x8000 | 1000) ? 0x8000 | 900 : 0x8000 | 1000);
    f.title = "Undo me";
    import_file(scene_file_build(f));
    std::string seen;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            if (toast_visible()) seen = toast_label()->text().toStdString();
            return scene_preview_overlay() != nullptr;
        },
        8000))
        << seen;
    widget_test::click(scene_preview_overlay()->findChild<strip_button*>("preview_import"));
    ASSERT_TRUE(wait_toast("导入成功!", 10000));
    const stored_mode imported = dump(TARGET);
    ASSERT_EQ(imported.title, "Undo me");
    ASSERT_NE(imported.values, before.values);
    EXPECT_EQ(undo_count(), 1);
    EXPECT_TRUE(global_bar_get()->undo_shown_lit());

    widget_test::click(global_bar_get()->undo_tile());
    ASSERT_TRUE(wait_toast_starting(QStringLiteral("Undone: Import"), 10000));
    const stored_mode undone = dump(TARGET);
    EXPECT_EQ(undone.values, before.values);
    EXPECT_EQ(undone.title, before.title);
    EXPECT_EQ(undone.names, before.names);

    widget_test::click(global_bar_get()->redo_tile());
    ASSERT_TRUE(wait_toast_starting(QStringLiteral("Redone: Import"), 10000));
    const stored_mode again = dump(TARGET);
    EXPECT_EQ(again.values, imported.values);
    EXPECT_EQ(again.title, "Undo me");
}

// A mode saved over after the import is not put back: the undo reads it first, writes nothing
// and says so.
TEST_F(modes_e2e, an_import_is_not_undone_over_a_mode_saved_since) {
    const std::vector<uint16_t> before = stored(TARGET);
    ASSERT_EQ(before.size(), static_cast<size_t>(PARAM_COUNT));
    doc_parts file;
    const uint16_t fader = before[MAIN_FADER] == (0x8000 | 1100) ? 0x8000 | 1050 : 0x8000 | 1100;
    file.data = record(MAIN_FADER, fader);
    import_file(make_doc(file));
    ASSERT_TRUE(QTest::qWaitFor([] { return scene_preview_overlay() != nullptr; }, 8000));
    widget_test::click(scene_preview_overlay()->findChild<strip_button*>("preview_import"));
    ASSERT_TRUE(wait_toast("导入成功!", 10000));

    // The mixer's current values saved over the target from the mode page.
    sim.command("set 72 1234");
    ASSERT_TRUE(QTest::qWaitFor([] { return param_get(72) == 1234; }, 3000));
    widget_test::click(st->tiles[TARGET - 1]);
    widget_test::click(st->buttons[MODE_BUTTON_SAVE]);
    widget_test::click(confirm_dialog().action);
    ASSERT_TRUE(wait_toast("保存成功!", 6000));
    const std::vector<uint16_t> saved = stored(TARGET);
    ASSERT_EQ(saved[72], 1234);

    const size_t from = events.size();
    widget_test::click(global_bar_get()->undo_tile());
    ASSERT_TRUE(wait_toast_starting(QStringLiteral("Mode 4 was changed after the import"), 10000));
    EXPECT_EQ(stored(TARGET), saved);
    EXPECT_EQ(writes_since(from), 0);
}

}  // namespace
