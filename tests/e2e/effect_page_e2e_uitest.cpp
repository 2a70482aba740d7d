// The effect page against the simulator over loopback UDP: a program chosen in the program
// dialog is loaded by the data center, whose type and parameters come back to the page; a
// wheel step to a user program is sent at once; a type chosen for a user program is kept in
// that program. The simulator's table is read back to see what it holds.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QTimer>

#include "pages/effect_dialog.h"
#include "pages/effect_page.h"
#include "sim_surface_test.h"
#include "values/value_format.h"
#include "widgets/image_view.h"
#include "widgets/param_tile.h"
#include "widgets/strip_parts.h"

namespace {

constexpr int ANSWER_LIMIT_MS = 2000;
constexpr int TYPES_PER_EFFECT = 16;
constexpr int PROGRAM_WORDS = 5;

class effect_e2e : public e2e::sim_surface_test {
  protected:
    std::optional<uint16_t> sim_value(uint16_t id) {
        return e2e::read_back(static_cast<uint16_t>(sim.udp_port), id);
    }
    // Waits until the simulator holds `value` at `id`.
    bool sim_holds(uint16_t id, uint16_t value) {
        return QTest::qWaitFor([&] { return sim_value(id) == value; }, ANSWER_LIMIT_MS);
    }
    bool surface_holds(uint16_t id, uint16_t value) {
        return QTest::qWaitFor([&] { return param_get(id) == value; }, ANSWER_LIMIT_MS);
    }
    void tap(QWidget* w) {
        widget_test::click(w);
        QCoreApplication::processEvents();
    }
    static uint16_t fx(int index, int sub) { return param_id(BLOCK_EFFECT, index, sub); }
};

TEST_F(effect_e2e, programs_and_a_user_programs_type_reach_the_simulator_and_come_back) {
    ASSERT_NO_FATAL_FAILURE(connect_and_read());
    nav_to(PAGE_EFX, 1);
    QCoreApplication::processEvents();
    effect_page_state* st = effect_page_state_get();
    ASSERT_TRUE(st);
    const uint16_t program = PARAM_EFFECT_PROGRAM_FIRST + 1;

    // Built-in program 16 from the program dialog: the data center loads its type and
    // defaults, and the page shows them.
    tap(st->select_label);
    ASSERT_TRUE(st->program_dialog->isVisible());
    tap(st->program_dialog->choice(15));
    tap(st->program_dialog->confirm_button());
    EXPECT_TRUE(sim_holds(program, 16));
    const auto d32 = effect_type_defaults(32);
    ASSERT_TRUE(d32);
    EXPECT_TRUE(surface_holds(fx(1, FX_TYPE), 32));
    EXPECT_TRUE(surface_holds(fx(1, FX_PARAM2), d32->param2));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return st->effect_box->value().toStdString() == effect_type_name(32); },
        ANSWER_LIMIT_MS));
    EXPECT_EQ(st->effect_box->title().toStdString(), "EFF16");

    // One wheel step to user program 1 (number 17), sent at once.
    tap(st->effect_box);
    page_encoder(0, 1);
    EXPECT_TRUE(sim_holds(program, 17));
    EXPECT_EQ(st->effect_box->title().toStdString(), "EFF(USER1)");
    QCoreApplication::processEvents();
    ASSERT_TRUE(st->edit_mark->isVisible());

    // A type for the user program: third of effect 2's types, 19, with its defaults.
    tap(st->edit_mark);
    ASSERT_TRUE(st->algorithm_dialog->isVisible());
    tap(st->algorithm_dialog->choice(2));
    save_shot("effect_algorithm_dialog");
    tap(st->algorithm_dialog->confirm_button());
    const auto d19 = effect_type_defaults(19);
    ASSERT_TRUE(d19);
    EXPECT_TRUE(sim_holds(fx(1, FX_TYPE), 19));
    EXPECT_TRUE(sim_holds(fx(1, FX_PARAM1), d19->param1));
    EXPECT_TRUE(sim_holds(fx(1, FX_PARAM2), d19->param2));
    // The user program keeps it: its first word is the type within the effect.
    const uint16_t word = PARAM_PROGRAM_TABLE_2 + PROGRAM_WORDS * (17 - 1);
    EXPECT_TRUE(sim_holds(word, 19 - TYPES_PER_EFFECT));
    EXPECT_TRUE(surface_holds(word, 19 - TYPES_PER_EFFECT));

    // Away to a built-in program and back: the user program comes back with type 19.
    tap(st->effect_box);
    page_encoder(0, -1);
    EXPECT_TRUE(sim_holds(program, 16));
    EXPECT_TRUE(surface_holds(fx(1, FX_TYPE), 32));
    page_encoder(0, 1);
    EXPECT_TRUE(sim_holds(program, 17));
    EXPECT_TRUE(surface_holds(fx(1, FX_TYPE), 19));
    EXPECT_TRUE(surface_holds(fx(1, FX_PARAM1), d19->param1));
    save_shot("effect_page_user_program");
}

}  // namespace
