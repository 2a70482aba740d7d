// Hostile and real names on every page that shows a name, written to the simulator, read back
// from it and shown in both languages, at the screen's own size and scaled into a 1920 x 1080
// window. Each label that holds a name must show the start of it: whole, or shrunk and cut at
// its end with "…"; a label showing a name by another rule fails. Screenshots land in
// <build>/names_shots/.
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <string>
#include <vector>

#include "pages/dca_page.h"
#include "pages/home_page.h"
#include "pages/mode_page.h"
#include "pages/output_page.h"
#include "pages/send_overview.h"
#include "protocol/engine_state.h"
#include "protocol/outbound.h"
#include "sim_surface_test.h"
#include "widgets/strip_parts.h"
#include "widgets/text_entry.h"
#include "widgets/text_fit.h"

namespace {

constexpr int NAMES_LIMIT_MS = 5000;

// Long, one letter, Chinese, mixed, exactly 31 bytes (the most a name holds), markup.
const char* const NAMES[] = {
    "Overhead Left Mic", "K", "主唱麦克风左声道", "Gtr 吉他 L", "Drum Overhead Left Condenser 01",
    "<b>x</b>"};
constexpr int NAME_COUNT = static_cast<int>(std::size(NAMES));
constexpr char LONG_MODE[] = "Opening Act Loud";

struct view_case {
    const char* lang;
    int width, height;
};
const view_case VIEWS[] = {
    {"en", 1280, 800}, {"zh-cn", 1280, 800}, {"en", 1920, 1080}, {"zh-cn", 1920, 1080}};

std::string view_name(const view_case& v) {
    std::string lang = v.lang;
    for (char& c : lang)
        if (c == '-') c = '_';
    return lang + "_" + std::to_string(v.width) + "x" + std::to_string(v.height);
}

class names_shots : public e2e::online_surface_test,
                    public ::testing::WithParamInterface<view_case> {
  protected:
    const char* surface_lang() const override { return GetParam().lang; }

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(e2e::online_surface_test::SetUp());
        for (const char* n : NAMES)
            names.push_back(QString::fromUtf8(n));
        names.push_back(QString::fromUtf8(LONG_MODE));
        ASSERT_NO_FATAL_FAILURE(put_names());
        surface.window()->resize(GetParam().width, GetParam().height);
        QCoreApplication::processEvents();
    }

    // Channels 1..6, aux outputs 1..6 and modes 1..6 take the names, effect 1 and mode 7 the
    // long ones; all are written to the simulator and then read back from it, so the pages
    // learn them as they learn names from the mixer.
    void put_names() {
        for (int i = 0; i < NAME_COUNT; ++i) {
            strip_name_set(strip_slot(STRIP_CHANNEL, i), NAMES[i]);
            strip_name_set(strip_slot(STRIP_AUX, i), NAMES[i]);
            mode_name_set(i + 1, NAMES[i]);
        }
        strip_name_set(strip_slot(STRIP_EFFECT, 0), NAMES[0]);
        mode_name_set(7, LONG_MODE);
        // The engine's name marks: every write acknowledged, every read answered.
        const auto settled = [] {
            const engine_detail::engine_state& e = engine_detail::engine();
            for (size_t k = 0; k < STRIP_NAME_SLOTS; ++k)
                if (e.strip_name_writes.test(k) || e.strip_name_reads.test(k)) return false;
            for (size_t k = 0; k < MODE_COUNT; ++k)
                if (e.mode_name_writes.test(k) || e.mode_name_reads.test(k)) return false;
            return true;
        };
        ASSERT_TRUE(QTest::qWaitFor(settled, NAMES_LIMIT_MS)) << "the names were written";
        strip_names_clear();  // what shows next comes from the simulator
        strip_names_reread();
        mode_names_reread();
        ASSERT_TRUE(QTest::qWaitFor(settled, NAMES_LIMIT_MS)) << "the names were read back";
        ASSERT_STREQ(strip_name(strip_slot(STRIP_CHANNEL, 2)), NAMES[2]);
        ASSERT_STREQ(mode_name(7), LONG_MODE);
        // The pages refresh their names once the engine has seen the last answer.
        ASSERT_TRUE(QTest::qWaitFor(
            [] {
                home_page_state* home = home_page_state_get();
                home_tile* t = home ? home->tile_of(strip_slot(STRIP_CHANNEL, 2)) : nullptr;
                return t && t->name_label()->text() == QString::fromUtf8(NAMES[2]);
            },
            NAMES_LIMIT_MS));
    }

    // Checks every label on the screen that holds a name; returns how many there were.
    int check_names(const char* page) {
        SCOPED_TRACE(page);
        int found = 0;
        for (QWidget* w : surface.window()->surface()->findChildren<QWidget*>()) {
            if (!w->isVisible()) continue;
            QString text;
            text_fit_result shown;
            if (auto* b = qobject_cast<box_label*>(w)) {
                text = b->text();
                if (!names.contains(text)) continue;
                EXPECT_TRUE(b->fits())
                    << "a name drawn without the fit rule: " << text.toStdString();
                shown = b->shown();
            } else if (auto* sb = qobject_cast<strip_button*>(w)) {
                text = sb->text();
                if (!names.contains(text)) continue;
                shown = sb->shown();
            } else if (auto* f = dynamic_cast<fit_label*>(w)) {
                text = f->text();
                if (!names.contains(text)) continue;
                shown = f->shown();
            } else if (auto* l = qobject_cast<QLabel*>(w)) {
                EXPECT_FALSE(names.contains(l->text()))
                    << "a name in a plain label: " << l->text().toStdString();
                continue;
            } else {
                continue;
            }
            ++found;
            SCOPED_TRACE(text.toStdString());
            EXPECT_GE(shown.font.pixelSize(), std::min(TEXT_FIT_FLOOR_PX, w->font().pixelSize()));
            const bool whole = shown.text == text;
            const bool cut = shown.text.size() > 1 && shown.text.endsWith(QChar(0x2026)) &&
                             text.startsWith(shown.text.chopped(1));
            EXPECT_TRUE(whole || cut) << "shown as \"" << shown.text.toStdString() << "\"";
        }
        return found;
    }

    void shoot(const char* page) {
        QCoreApplication::processEvents();
        obj_update_layout(surface.window()->surface());
        QCoreApplication::processEvents();
        const QString dir = QStringLiteral(QX_BINARY_DIR "/names_shots");
        QDir().mkpath(dir);
        const QString file =
            dir + "/" + QString::fromStdString(view_name(GetParam())) + "_" + page + ".png";
        EXPECT_TRUE(surface.window()->grab().toImage().save(file));
    }

    // Shows a page, saves its picture and checks its names: at least `expected` of them.
    void visit(const char* page, int expected) {
        shoot(page);
        EXPECT_GE(check_names(page), expected) << page;
    }

    QStringList names;
};

TEST_P(names_shots, every_name_shows_its_start_on_every_page) {
    nav_to(PAGE_HOME, 0);
    visit("home", 2 * NAME_COUNT + 1);

    ASSERT_TRUE(surface.show_layer(0));
    visit("layer1", NAME_COUNT);
    ASSERT_TRUE(surface.show_layer(2));
    visit("layer3", NAME_COUNT + 1);

    for (int i = 0; i < NAME_COUNT; ++i) {
        nav_to(PAGE_INPUT, i);
        visit(("input_ch" + std::to_string(i + 1)).c_str(), 1);
    }
    nav_to(PAGE_EFX, 0);
    visit("effect_fx1", 1);

    nav_to(PAGE_OUTPUT, 0);
    visit("output_aux1", 1);
    widget_test::click(output_page_state_get()->input_button);
    visit("send_overview_aux1", NAME_COUNT);

    nav_to(PAGE_OUTPUT, STRIP_AUX_MAIN);
    widget_test::click(output_page_state_get()->group_button);
    visit("aux_follow", NAME_COUNT);

    nav_to(PAGE_DCA, 0);
    visit("dca1", 0);

    widget_test::click(global_bar_get()->settings_tile());
    mode_page_state* modes = mode_page_state_get();
    ASSERT_NE(modes, nullptr);
    visit("modes", NAME_COUNT + 1);

    // The rename box takes the whole width of the tile's name, and starts with the name.
    widget_test::click(modes->tiles[6]);
    widget_test::click(modes->buttons[MODE_BUTTON_RENAME]);
    QLineEdit* edit = text_entry_editor();
    ASSERT_TRUE(edit && edit->isVisible());
    EXPECT_EQ(edit->text(), QString::fromUtf8(LONG_MODE));
    QLabel* label = modes->names[6];
    EXPECT_EQ(edit->width(), label->width());
    EXPECT_GE(label->width(), modes->tiles[6]->contentsRect().width());
    edit->setCursorPosition(0);
    shoot("modes_rename");
    text_entry_cancel();
}

INSTANTIATE_TEST_SUITE_P(views, names_shots, ::testing::ValuesIn(VIEWS),
                         [](const ::testing::TestParamInfo<view_case>& info) {
                             return view_name(info.param);
                         });

}  // namespace
