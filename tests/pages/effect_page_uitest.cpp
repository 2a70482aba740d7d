// The effect page in the program's main column, driven by real mouse events: the program and
// algorithm dialogs, user programs with their title and edit mark, the program number sent at
// once on a wheel step, and pictures of the page and both dialogs.
#include "pages/effect_page.h"

#include <QLabel>

#include "home_fixture.h"
#include "kit/ui_screen.h"
#include "link/frame.h"
#include "pages/effect_dialog.h"
#include "protocol/messages.h"
#include "protocol/outbound.h"
#include "values/value_format.h"
#include "values/value_kinds.h"
#include "widgets/channel_strip.h"
#include "widgets/image_view.h"
#include "widgets/param_tile.h"
#include "widgets/strip_parts.h"
#include "widgets/text_entry.h"
#include "widgets/value_box.h"

namespace {

using namespace home_test;

// Every frame the engine sends, in order.
struct capture_link : protocol_io {
    std::vector<std::vector<uint8_t>> sent;
    int receive(ring_buffer*) override { return 0; }
    void send(const uint8_t* f, int len) override { sent.emplace_back(f, f + len); }
    void peer_clear() override {}

    // The (id, value) pairs of every parameter write sent so far.
    std::vector<std::pair<uint16_t, uint16_t>> writes() const {
        std::vector<std::pair<uint16_t, uint16_t>> out;
        for (const auto& f : sent) {
            if (f.size() < 5 || f[2] != MSG_PARAM_WRITE) continue;
            const int end = f[1];
            for (int at = FRAME_HEADER_SIZE; at + 4 <= end; at += 4)
                out.emplace_back(static_cast<uint16_t>(f[at] << 8 | f[at + 1]),
                                 static_cast<uint16_t>(f[at + 2] << 8 | f[at + 3]));
        }
        return out;
    }
};

class effect_page_test : public home_screen {
  protected:
    void SetUp() override {
        home_screen::SetUp();
        protocol_io_set(&link);
    }
    void TearDown() override {
        protocol_io_set(nullptr);
        home_screen::TearDown();
    }

    effect_page_state* open(int index) {
        nav_to(PAGE_EFX, index);
        settle();
        return effect_page_state_get();
    }
    uint16_t fx(int index, int sub) const { return param_id(BLOCK_EFFECT, index, sub); }
    // The program number stored and shown as the device would report it.
    void device_sets(uint16_t id, uint16_t value) {
        param_put(id, value);
        page_param_changed(id, value, true);
        settle();
    }
    void tap_choice(effect_dialog* d, int k) { tap(d->choice(k)); }
    // A tap on the dimmed area, well outside the panel.
    void tap_dimmed(effect_dialog* d) {
        const QPoint corner(d->panel()->geometry().left() / 2, d->panel()->geometry().top() / 2);
        ASSERT_FALSE(d->panel()->geometry().contains(corner));
        click(d, corner);
    }
    // A press held long enough to be a long press.
    void long_press(QWidget* w) {
        press(w, w->rect().center());
        run_for(450);
        release(w, w->rect().center());
    }
    QImage save_effect_shot(const char* name) {
        run_for(200);  // the graph's coalesced recomputation
        settle();
        const QString dir = QStringLiteral(QX_BINARY_DIR "/effect_shots");
        QDir().mkpath(dir);
        const QImage shot = window->grab().toImage();
        EXPECT_TRUE(shot.save(dir + "/" + name + ".png"));
        return shot;
    }

    capture_link link;
};

TEST_F(effect_page_test, built_in_program_title_value_and_parameter_titles_follow_the_table) {
    effect_page_state* st = open(0);
    ASSERT_TRUE(st);
    EXPECT_EQ(st->effect_box->title().toStdString(), "EFF1");
    EXPECT_EQ(st->effect_box->value().toStdString(), effect_type_name(1));
    EXPECT_EQ(st->param1->title().toStdString(), effect_param1_label(1));
    EXPECT_EQ(st->param2->title().toStdString(), effect_param2_label(1));
    EXPECT_EQ(st->param2->value().toStdString(), param_text(fx(0, FX_PARAM2)));
    EXPECT_EQ(st->select_label->text().toStdString(), "SELECT");
    EXPECT_TRUE(st->select_label->isVisible());
    EXPECT_FALSE(st->edit_mark->isVisible());

    // The effect box and the parameter boxes never offer typing.
    for (param_tile* t : {st->effect_box, st->param1, st->param2}) {
        tap(t);
        EXPECT_EQ(st->model->selected(), t);
        EXPECT_FALSE(text_entry_icon() && text_entry_icon()->isVisible());
    }
    EXPECT_FALSE(st->edit_mark->isVisible());  // a built-in program has no edit mark

    // A send tile still does.
    tap(st->sends[0]);
    EXPECT_EQ(st->model->selected_id, fx(0, FX_SEND_AUX));
    EXPECT_TRUE(text_entry_icon() && text_entry_icon()->isVisible());
}

TEST_F(effect_page_test, user_program_20_titles_user_4_checks_nothing_and_shows_the_edit_mark) {
    param_put(PARAM_EFFECT_PROGRAM_FIRST, 20);
    effect_page_state* st = open(0);
    ASSERT_TRUE(st);
    EXPECT_EQ(st->effect_box->title().toStdString(), "EFF(USER4)");

    tap(st->select_label);
    ASSERT_TRUE(st->program_dialog->isVisible());
    EXPECT_EQ(st->program_dialog->checked(), -1);
    EXPECT_EQ(st->model->selected(), nullptr);  // the label is not the box
    click(st->program_dialog->cancel_button());
    EXPECT_FALSE(st->program_dialog->isVisible());
    EXPECT_EQ(param_get(PARAM_EFFECT_PROGRAM_FIRST), 20);

    EXPECT_FALSE(st->edit_mark->isVisible());
    tap(st->effect_box);
    EXPECT_TRUE(st->edit_mark->isVisible());
    tap(st->sends[1]);
    EXPECT_FALSE(st->edit_mark->isVisible());

    // Back to a built-in program from the device: the title and the mark follow.
    tap(st->effect_box);
    device_sets(PARAM_EFFECT_PROGRAM_FIRST, 5);
    EXPECT_EQ(st->effect_box->title().toStdString(), "EFF5");
    EXPECT_FALSE(st->edit_mark->isVisible());
}

TEST_F(effect_page_test, program_dialog_checks_the_current_type_and_confirm_writes_the_program) {
    effect_page_state* st = open(1);
    ASSERT_TRUE(st);
    device_sets(fx(1, FX_TYPE), 17 + 4);  // program 5's type on effect 2
    tap(st->select_label);
    effect_dialog* d = st->program_dialog;
    ASSERT_TRUE(d->isVisible());
    EXPECT_EQ(d->checked(), 4);
    EXPECT_EQ(d->choice(0)->text().toStdString(),
              std::string("1. ") + value_text(KIND_EFFECT_TYPE, 17));
    EXPECT_EQ(d->choice(15)->text().toStdString(),
              std::string("16. ") + value_text(KIND_EFFECT_TYPE, 32));

    tap_choice(d, 2);
    EXPECT_EQ(d->checked(), 2);
    EXPECT_EQ(param_get(PARAM_EFFECT_PROGRAM_FIRST + 1), 1);  // nothing written before confirm
    click(d->confirm_button());
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(param_get(PARAM_EFFECT_PROGRAM_FIRST + 1), 3);
    EXPECT_TRUE(param_write_pending(PARAM_EFFECT_PROGRAM_FIRST + 1));
    EXPECT_EQ(param_get(PARAM_EFFECT_PROGRAM_FIRST), 1);  // the other effect's untouched
    EXPECT_EQ(st->effect_box->title().toStdString(), "EFF3");
}

TEST_F(effect_page_test, algorithm_dialog_third_label_on_effect_2_writes_type_19_and_defaults) {
    param_put(PARAM_EFFECT_PROGRAM_FIRST + 1, 20);
    effect_page_state* st = open(1);
    ASSERT_TRUE(st);
    // A full read has answered; only what the confirmation asks for is of interest here.
    for (int sub = 0; sub < PARAM_EFFECT_SUBS; ++sub)
        param_put(fx(1, sub), param_get(fx(1, sub)));
    all_pending_drop();

    long_press(st->effect_box);
    effect_dialog* d = st->algorithm_dialog;
    ASSERT_TRUE(d->isVisible());
    EXPECT_EQ(d->checked(), 0);  // type 17 is the first of effect 2's types
    EXPECT_EQ(d->choice(2)->text().toStdString(), value_text(KIND_EFFECT_TYPE, 19));
    tap_choice(d, 2);
    click(d->confirm_button());
    EXPECT_FALSE(d->isVisible());

    const auto defaults = effect_type_defaults(19);
    ASSERT_TRUE(defaults);
    EXPECT_EQ(param_get(fx(1, FX_TYPE)), 19);
    EXPECT_EQ(param_get(fx(1, FX_PARAM1)), defaults->param1);
    EXPECT_EQ(param_get(fx(1, FX_PARAM2)), defaults->param2);
    for (int sub : {FX_TYPE, FX_PARAM1, FX_PARAM2})
        EXPECT_TRUE(param_write_pending(fx(1, sub))) << sub;
    for (int sub = FX_PARAM1; sub <= 44; ++sub)
        EXPECT_FALSE(param_read_pending(fx(1, sub))) << sub;
    EXPECT_EQ(st->effect_box->value().toStdString(), effect_type_name(19));
    EXPECT_EQ(st->param1->title().toStdString(), effect_param1_label(19));
    EXPECT_EQ(st->param1->value().toStdString(), effect_param_text(19, 1, defaults->param1));

    // A type the device reports is followed by a fresh read of its parameters.
    device_sets(fx(1, FX_TYPE), 22);
    for (int sub = FX_PARAM1; sub <= 44; ++sub)
        EXPECT_TRUE(param_read_pending(fx(1, sub))) << sub;
}

TEST_F(effect_page_test, algorithm_dialog_opens_only_for_user_programs) {
    effect_page_state* st = open(0);
    ASSERT_TRUE(st);
    long_press(st->effect_box);  // program 1 is built in
    EXPECT_FALSE(st->algorithm_dialog->isVisible());

    device_sets(PARAM_EFFECT_PROGRAM_FIRST, 17);
    tap(st->effect_box);
    ASSERT_TRUE(st->edit_mark->isVisible());
    tap(st->edit_mark);
    EXPECT_TRUE(st->algorithm_dialog->isVisible());
}

TEST_F(effect_page_test, a_tap_on_the_dimmed_area_closes_either_dialog_without_writing) {
    param_put(PARAM_EFFECT_PROGRAM_FIRST, 18);
    effect_page_state* st = open(0);
    ASSERT_TRUE(st);
    all_pending_drop();
    const auto before = std::vector<uint16_t>(param_values().begin(), param_values().end());

    tap(st->select_label);
    ASSERT_TRUE(st->program_dialog->isVisible());
    tap_choice(st->program_dialog, 6);
    tap(st->program_dialog->panel(), QPoint(4, 4));  // the panel's own padding keeps it open
    EXPECT_TRUE(st->program_dialog->isVisible());
    tap_dimmed(st->program_dialog);
    EXPECT_FALSE(st->program_dialog->isVisible());

    tap(st->effect_box);
    tap(st->edit_mark);
    ASSERT_TRUE(st->algorithm_dialog->isVisible());
    tap_choice(st->algorithm_dialog, 9);
    tap_dimmed(st->algorithm_dialog);
    EXPECT_FALSE(st->algorithm_dialog->isVisible());

    run_for(100);
    EXPECT_EQ(std::vector<uint16_t>(param_values().begin(), param_values().end()), before);
    EXPECT_TRUE(link.writes().empty());
}

TEST_F(effect_page_test, a_wheel_step_on_the_effect_box_sends_the_program_number_at_once) {
    effect_page_state* st = open(0);
    ASSERT_TRUE(st);
    page_encoder(0, 1);  // nothing selected: nothing happens
    EXPECT_TRUE(link.writes().empty());

    tap(st->effect_box);
    EXPECT_EQ(st->model->selected_id, PARAM_EFFECT_PROGRAM_FIRST);
    EXPECT_EQ(st->model->drag_step, param_coarse_step(PARAM_EFFECT_PROGRAM_FIRST));
    page_encoder(0, 1);
    // Sent before any write pass has run.
    using pair = std::pair<uint16_t, uint16_t>;
    EXPECT_EQ(link.writes(), (std::vector<pair>{{PARAM_EFFECT_PROGRAM_FIRST, 2}}));
    EXPECT_EQ(param_get(PARAM_EFFECT_PROGRAM_FIRST), 2);
    EXPECT_EQ(st->effect_box->title().toStdString(), "EFF2");

    click(st->minus);
    EXPECT_EQ(link.writes().back(), (pair{PARAM_EFFECT_PROGRAM_FIRST, 1}));
    click(st->minus);  // program 1 is the first: no change, nothing more sent
    EXPECT_EQ(link.writes().size(), 2u);
    EXPECT_EQ(param_get(PARAM_EFFECT_PROGRAM_FIRST), 1);
}

TEST_F(effect_page_test, input_button_opens_the_send_overview_and_clears_the_selection) {
    effect_page_state* st = open(1);
    ASSERT_TRUE(st);
    tap(st->sends[2]);
    ASSERT_EQ(st->model->selected(), st->sends[2]);
    tap(st->input_button);
    EXPECT_TRUE(st->sub_host->isVisible());
    EXPECT_EQ(page_host_current_id(st->sub_host), PAGE_CHINFO);
    EXPECT_EQ(st->model->selected(), nullptr);
    EXPECT_EQ(st->model->selected_id, -1);
    nav_to(PAGE_EFX, 1);  // entering again hides the overview
    EXPECT_FALSE(st->sub_host->isVisible());
}

TEST_F(effect_page_test, back_from_a_channel_opened_by_the_overview_returns_with_it_shown) {
    effect_page_state* st = open(0);
    ASSERT_TRUE(st);
    // The overview of an aux output opened this page: back leads there.
    strip_return_handover_set({STRIP_AUX, 3});
    nav_to(PAGE_HOME, 0);
    nav_to(PAGE_EFX, 1);
    strip_return_handover_set({});
    EXPECT_EQ(st->back_to.type, STRIP_AUX);
    EXPECT_EQ(st->back_to.index, 3);
    // A channel page reached from this page's overview goes back here: the target is kept.
    nav_to(PAGE_HOME, 0);
    strip_return_go({STRIP_EFFECT, 1});
    EXPECT_EQ(current_page_id(), PAGE_EFX);
    EXPECT_EQ(st->index, 1);
    EXPECT_TRUE(st->sub_host->isVisible());
    EXPECT_EQ(st->back_to.type, STRIP_AUX);
    EXPECT_EQ(st->back_to.index, 3);
}

TEST_F(effect_page_test, pictures_of_the_page_and_both_dialogs) {
    effect_page_state* st = open(0);
    ASSERT_TRUE(st);
    const QImage page = save_effect_shot("fx1_default");
    // The page background and the effect strip's gold tag.
    EXPECT_TRUE(colour_near(page, in_window(st->page, QPoint(2, st->page->height() / 2)),
                            rgb565(COLOR_GRAPH_BG)));
    EXPECT_TRUE(colour_near(page, in_window(st->strip->name_tag(), QPoint(3, 3)),
                            rgb565(COLOR_TAG_EFFECT)));

    tap(st->select_label);
    const QImage program = save_effect_shot("fx1_program_dialog");
    effect_dialog* d = st->program_dialog;
    // The dimmed page (black at 178 over the page background) and a checked label in blue.
    EXPECT_TRUE(colour_near(program, QPoint(3, 3), blend(rgb565(COLOR_BAR), QColor(Qt::black), 178),
                            PALETTE_TOLERANCE));
    EXPECT_TRUE(colour_near(program, in_window(d->choice(0), QPoint(3, 3)),
                            palette_main(PALETTE_BLUE), PALETTE_TOLERANCE));
    EXPECT_TRUE(colour_near(program, in_window(d->choice(1), QPoint(3, 3)), rgb565(COLOR_BAR)));
    EXPECT_EQ(d->choice(0)->height(), 64);
    EXPECT_NEAR(d->panel()->width(), 1280 * 70 / 100, 2);
    click(d->cancel_button());

    device_sets(PARAM_EFFECT_PROGRAM_FIRST, 20);
    tap(st->effect_box);
    save_effect_shot("fx1_user_program_selected");
    tap(st->edit_mark);
    save_effect_shot("fx1_algorithm_dialog");
    click(st->algorithm_dialog->cancel_button());

    device_sets(fx(0, FX_TYPE), 6);
    device_sets(fx(0, FX_PARAM1), 120);
    open(1);
    save_effect_shot("fx2_other_type");
}

}  // namespace
