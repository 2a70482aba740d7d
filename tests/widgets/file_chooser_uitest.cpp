// The file chooser on its own: what the list says about the folder it shows (empty, unreadable,
// cut short), names shown as typed, a drag that scrolls without picking, and a read overtaken
// by the next one.
#include "widgets/file_chooser.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <fstream>
#include <memory>
#include <string>

#include "core/clock.h"
#include "core/lang.h"
#include "kit/kit_screen.h"
#include "widget_test_util.h"
#include "widgets/strip_parts.h"
#include "widgets/text_list.h"

namespace {

using namespace widget_test;

// open() returns after the chooser's first read; a test that changes the folder later must call
// wait_read() itself. The QPointer turns null when the chooser is deleted, so a test may delete it
// early and the delete in TearDown then does nothing.
class file_chooser_test : public ::testing::Test {
  protected:
    void SetUp() override {
        screen.open();
        lang_register(lang_builtin_list());
        // The statuses are compared with English sentences, so the language is fixed before a
        // chooser exists.
        lang_select("en");
        screen.show();
        // One folder per test: the tests may run side by side.
        base = std::string(QX_BINARY_DIR "/file_chooser_files/") +
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Files left by an earlier run would change the number of entries.
        QDir(QString::fromStdString(base)).removeRecursively();
        QDir().mkpath(QString::fromStdString(base));
    }
    void TearDown() override {
        delete chooser.data();
        screen.close();
    }
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // chooser reads the folder. It creates no folders: for "b/in_b.scn", b must exist already.
    void file(const std::string& name) { std::ofstream(base + "/" + name) << "x"; }
    file_chooser* open(std::vector<std::string> folders,
                       file_chooser_kind kind = file_chooser_kind::open) {
        file_chooser_setup s;
        s.kind = kind;
        s.folders = std::move(folders);
        s.name = "Mode 1.scn";
        chooser =
            new file_chooser(screen.window.get(), s, [this](const std::string& p) { chosen = p; });
        wait_read();
        return chooser;
    }
    void wait_read() {
        // Each round gives the read a millisecond of real time, then moves the manual clock on and
        // runs the kit's timers. The limit of 2000 rounds makes a read that hangs fail instead of
        // blocking the run.
        for (int i = 0; i < 2000 && chooser && chooser->reading(); ++i) {
            QTest::qWait(1);
            clock.advance(20);
            ui_timer_handler();
        }
        // A failed ASSERT leaves this function but not the test that called it, which runs on.
        ASSERT_TRUE(chooser && !chooser->reading());
        obj_update_layout(screen.window.get());
    }
    // A hidden label counts as no message. isVisible() is also false while a parent is hidden, so
    // the screen must be shown first.
    QString status() const {
        return chooser->status_label()->isVisible() ? chooser->status_label()->text() : QString();
    }

    manual_clock clock;
    kit_screen screen;
    std::string base;
    QPointer<file_chooser> chooser;
    std::string chosen;
};

TEST_F(file_chooser_test, the_list_says_what_the_folder_holds) {
    struct row {
        const char* name;
        int files;
        const char* folder;  // relative to the base
        const char* status;
        uint16_t color;
        size_t listed;
    };
    // 1001 files are one more than the limit, the smallest number that gets cut short.
    const row rows[] = {
        {"empty", 0, "", "No scene files in this folder.", COLOR_GREY, 0},
        {"missing", 0, "/gone", "This folder cannot be read: No such file or directory",
         COLOR_ERROR, 0},
        {"cut short", 1001, "", "Only the first 1000 entries are listed.", COLOR_HINT, 1000},
        {"plain", 3, "", "", COLOR_GREY, 3},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // The rows share one folder; without this the 1001 files would still be there for the last
        // row.
        QDir(QString::fromStdString(base)).removeRecursively();
        QDir().mkpath(QString::fromStdString(base));
        for (int i = 0; i < r.files; ++i)
            file("m" + std::to_string(10000 + i) + ".scn");
        open({base + r.folder});
        EXPECT_EQ(status(), QString::fromUtf8(r.status));
        if (*r.status) {
            EXPECT_EQ(chooser->status_label()->palette().color(QPalette::WindowText),
                      rgb565(r.color));
        }
        EXPECT_EQ(chooser->entries().size(), r.listed);
        EXPECT_EQ(chooser->list()->count(), static_cast<int>(r.listed));
        if (r.listed == 1000) shoot(screen.window.get(), "file_chooser_cut_short");
        delete chooser.data();
    }
}

TEST_F(file_chooser_test, a_missing_first_folder_gives_way_to_the_next) {
    file("a.scn");
    open({"/nonexistent/last", base});
    EXPECT_EQ(chooser->folder(), base);
    EXPECT_EQ(chooser->entries().size(), 1u);
}

TEST_F(file_chooser_test, names_that_look_like_markup_show_as_typed) {
    const char* names[] = {"<b>x.scn", "<img src=x>.scn", "&amp;.scn"};
    for (const char* n : names)
        file(n);
    open({base}, file_chooser_kind::save);
    for (const char* n : names) {
        SCOPED_TRACE(n);
        const int row = chooser->row_of(n);
        ASSERT_GE(row, 0);
        EXPECT_EQ(chooser->list()->row(row)->text, QString::fromUtf8(n));
    }
    chooser->set_name("<i>y</i>.scn");
    EXPECT_EQ(chooser->name_field()->text(), QStringLiteral("<i>y</i>.scn"));
    // text() returns the raw string whatever the format, so the format is checked too: a label
    // left to detect rich text would show a slanted y.
    EXPECT_EQ(chooser->name_field()->textFormat(), Qt::PlainText);
    shoot(screen.window.get(), "file_chooser_markup_names");
}

TEST_F(file_chooser_test, a_drag_scrolls_the_list_and_picks_nothing) {
    for (int i = 0; i < 30; ++i)
        file("scene " + std::to_string(100 + i) + ".scn");
    open({base});
    text_list* list = chooser->list();
    // A list that fits has nowhere to scroll, and the offset check would fail for that reason.
    ASSERT_GT(list->count() * list->row_height(), list->height()) << "more rows than fit";
    const QPoint from(list->width() / 2, list->height() - 40);
    press(list, from);
    for (int i = 1; i <= 10; ++i) {
        clock.advance(10);
        move(list, from + QPoint(0, -30 * i));
    }
    release(list, from + QPoint(0, -300));
    // The finger moves up 300 pixels in ten steps and the offset falls with it; asking for more
    // than 200 leaves some slack.
    EXPECT_LT(list->offset(), -200);
    EXPECT_EQ(list->selected(), -1);
}

TEST_F(file_chooser_test, the_folder_asked_for_last_is_the_one_shown) {
    QDir().mkpath(QString::fromStdString(base + "/a"));
    QDir().mkpath(QString::fromStdString(base + "/b"));
    file("b/in_b.scn");
    open({base});
    chooser->open_folder(base + "/a");
    // There is no wait between the two calls, so this one overtakes the read of a. As a is empty,
    // the single entry must come from b.
    chooser->open_folder(base + "/b");
    wait_read();
    EXPECT_EQ(chooser->folder(), base + "/b");
    ASSERT_EQ(chooser->entries().size(), 1u);
    EXPECT_EQ(chooser->entries()[0].name, "in_b.scn");
    click(chooser->up_button());
    wait_read();
    EXPECT_EQ(chooser->folder(), base);
    // The overtaken read must have ended as well, not just the last one.
    EXPECT_EQ(file_chooser_reads_running(), 0);
}

}  // namespace
