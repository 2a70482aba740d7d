/*
 * Tests the settings page that copies all settings of one strip onto others, once for the input
 * channels and once for the aux outputs. The fixture opens the page and gives one channel and one
 * aux distinct values, so that a finished copy can be recognised by comparing whole strips in the
 * parameter table. A test picks a source from the drop-down, taps targets, presses copy and
 * answers the confirmation. The table changes at once, while the page's status line waits for the
 * writes to be acknowledged or given up. The link is simulated, so each test decides whether the
 * answers come.
 */
#include <QLabel>

#include "system/copy_page.h"
#include "system_fixture.h"
#include "widgets/confirm_dialog.h"
#include "widgets/drop_down.h"
#include "widgets/strip_parts.h"

namespace {

using namespace system_test;

// Fixture that starts on the copy page with a known source on either side: channel 3 holds 0x100
// and up, aux 2 holds 0x300 and up. Its helpers work on a copy_section, so they serve inputs and
// outputs alike.
class copy_ui : public system_screen {
  protected:
    void SetUp() override {
        system_screen::SetUp();
        open_entry(1);
        st = copy_page_state_get();
        ASSERT_NE(st, nullptr);
        // Distinct source values, so that a copied strip can be told apart.
        for (int i = 0; i < PARAM_CHANNEL_SUBS; ++i)
            param_put(param_id(BLOCK_CHANNEL, 2, i), static_cast<uint16_t>(0x100 + i));
        for (int i = 0; i < PARAM_AUX_SUBS; ++i)
            param_put(param_id(BLOCK_AUX, 1, i), static_cast<uint16_t>(0x300 + i));
        // param_put above leaves marks for writes of its own. They are dropped together with the
        // frames sent so far, so that what follows belongs to the copy.
        param_write_marks().drop_all();
        link.sent.clear();
    }
    // Channels (0-based) whose every setting equals channel `s`.
    std::vector<int> same_as(int block, int s, int count, int subs) {
        // The strips come out in ascending order and s is among them, since it equals itself. The
        // expected lists in the tests are therefore sorted and include the source.
        std::vector<int> out;
        for (int t = 0; t < count; ++t) {
            bool same = true;
            for (int i = 0; i < subs; ++i)
                same = same && param_get(param_id(block, t, i)) == param_get(param_id(block, s, i));
            if (same) out.push_back(t);
        }
        return out;
    }
    // A tap on the source drop-down, then on entry `index` of its list.
    void choose_source(copy_section& sec, int index) {
        // An ASSERT in a helper leaves only the helper. The failure is recorded, but the calling
        // test goes on with its next line.
        tap(sec.source);
        settle();
        ASSERT_TRUE(sec.source->is_open());
        tap(sec.source->list(), sec.source->entry_rect(index).center());
        settle();
        ASSERT_FALSE(sec.source->is_open());
        ASSERT_EQ(sec.source->current(), index);
    }
    // COPY, then the confirmation's own button when it asks; whether it asked.
    bool copy_confirmed(copy_section& sec) {
        // False means that no question appeared, either because there was nothing to copy onto or
        // because a copy was already running.
        tap(sec.copy);
        if (!confirm_visible()) return false;
        tap(confirm_dialog().action);
        return true;
    }
    copy_page_state* st = nullptr;
};

TEST_F(copy_ui, the_page_lists_fourteen_channels_and_six_aux_outputs) {
    EXPECT_EQ(st->input.source->count(), COPY_INPUTS);
    EXPECT_EQ(st->output.source->count(), COPY_OUTPUTS);
    // Only visible targets are counted, since the array may hold more labels than the page shows.
    int shown = 0;
    for (QLabel* t : st->input.targets)
        shown += t->isVisible();
    EXPECT_EQ(shown, COPY_INPUTS);
    EXPECT_EQ(st->input.targets[0]->text().toStdString(), strip_long_name(BLOCK_CHANNEL, 0));
    EXPECT_EQ(st->output.targets[5]->text().toStdString(), strip_long_name(BLOCK_AUX, 5));
    EXPECT_EQ(st->input.title->text(), "Input");
    EXPECT_EQ(st->input.copy->text(), "Copy");
    // Channels 9..14 sit under channels 1..6, in the same columns.
    EXPECT_EQ(st->input.targets[8]->mapTo(window.get(), QPoint()).x(),
              st->input.targets[0]->mapTo(window.get(), QPoint()).x());
    // One pixel of difference is allowed for the rounding when the row's width is shared out.
    EXPECT_NEAR(st->input.targets[13]->width(), st->input.targets[0]->width(), 1);
}

TEST_F(copy_ui, the_source_lists_open_inside_the_page_and_every_entry_takes_a_tap) {
    const QRect bar_rect(bar->mapTo(window.get(), QPoint(0, 0)), bar->size());
    const QRect page(st->page->mapTo(window.get(), QPoint(0, 0)), st->page->size());
    for (copy_section* sec : {&st->input, &st->output}) {
        SCOPED_TRACE(sec->source->item_text(0).toStdString());
        EXPECT_GE(sec->source->height(), 44);
        // Stays null until the first opening sets it. Later openings must match it, so the list
        // may not move with the entry that is selected.
        QRect place;
        for (int i = 0; i < sec->source->count(); ++i) {
            tap(sec->source);
            settle();
            ASSERT_TRUE(sec->source->is_open());
            const QRect list(sec->source->list()->mapTo(window.get(), QPoint(0, 0)),
                             sec->source->list()->size());
            if (place.isNull()) place = list;
            EXPECT_EQ(list, place) << "the list opens in one place";
            EXPECT_TRUE(page.contains(list)) << "inside the page";
            EXPECT_FALSE(list.intersects(bar_rect));
            EXPECT_GE(sec->source->entry_rect(i).height(), 44);
            tap(sec->source->list(), sec->source->entry_rect(i).center());
            settle();
            EXPECT_EQ(sec->source->current(), i);
            EXPECT_EQ(sec->source->shown_text().toStdString(),
                      strip_long_name(sec == &st->input ? BLOCK_CHANNEL : BLOCK_AUX, i));
        }
    }
}

// Each row gives a source, the tapped targets and the channels that should equal the source
// afterwards. The source itself is not a target worth writing, and neither is the linked partner
// of the source, as "linked pair 5 onto 6" shows.
TEST_F(copy_ui, which_targets_a_copy_writes) {
    struct row {
        const char* what;
        int source;
        std::vector<int> checked;
        bool linked_4_5;
        std::vector<int> copied;  // channels equal to the source afterwards, source included
    };
    const row rows[] = {
        {"3 onto 3 and 5", 2, {2, 4}, false, {2, 4}},
        {"3 onto 3 only", 2, {2}, false, {2}},
        {"none", 2, {}, false, {2}},
        {"linked pair 5 onto 6", 4, {5}, true, {4}},
        {"5 onto 8 while linked", 4, {7}, true, {4, 7}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // gtest calls SetUp once per test, so each row rebuilds the state, the window and the page
        // by hand. Otherwise checked targets and a running copy would carry over from the row
        // before.
        ui_state_reset();
        window.reset();
        SetUp();
        // Channel 5 is the source in the last two rows and needs values of its own, or it would
        // already equal other channels.
        for (int i = 0; i < PARAM_CHANNEL_SUBS; ++i)
            param_put(param_id(BLOCK_CHANNEL, 4, i), static_cast<uint16_t>(0x200 + i));
        if (r.linked_4_5) stereo_link_set(BLOCK_CHANNEL, 4, true);
        param_write_marks().drop_all();
        // Taken after the link is set and before the copy. For "3 onto 3 and 5" it is {2} and the
        // result {2, 4}, so 2 > 1 means something was written; for "3 onto 3 only" the size stays
        // 1.
        const std::vector<int> before =
            same_as(BLOCK_CHANNEL, r.source, COPY_INPUTS, PARAM_CHANNEL_SUBS);
        choose_source(st->input, r.source);
        for (int t : r.checked)
            tap(st->input.targets[static_cast<size_t>(t)]);
        const bool asked = copy_confirmed(st->input);
        EXPECT_EQ(same_as(BLOCK_CHANNEL, r.source, COPY_INPUTS, PARAM_CHANNEL_SUBS), r.copied);
        const bool wrote = r.copied.size() > before.size();
        EXPECT_EQ(asked, wrote);  // nothing to copy onto asks nothing
        EXPECT_EQ(copy_in_progress(), wrote);
        EXPECT_EQ(st->input.status->text(), wrote ? "Copying..." : "");
    }
}

TEST_F(copy_ui, an_acknowledged_copy_reports_success_and_clears) {
    choose_source(st->output, 1);
    for (int t : {0, 3, 5})
        tap(st->output.targets[static_cast<size_t>(t)]);
    ASSERT_TRUE(copy_confirmed(st->output));
    // The table holds the copied values as soon as the question is confirmed, before a single
    // write has been acknowledged.
    EXPECT_EQ(same_as(BLOCK_AUX, 1, COPY_OUTPUTS, PARAM_AUX_SUBS), (std::vector<int>{0, 1, 3, 5}));
    EXPECT_EQ(st->output.status->text(), "Copying...");
    // A second press while copying is ignored, without a question.
    tap(st->output.targets[2]);
    EXPECT_FALSE(copy_confirmed(st->output));
    // AUX3 was checked by the tap above but is missing here, so the second press wrote nothing.
    EXPECT_EQ(same_as(BLOCK_AUX, 1, COPY_OUTPUTS, PARAM_AUX_SUBS), (std::vector<int>{0, 1, 3, 5}));
    // Each round lets some writes go out and then answers them. The limit of ten keeps a copy that
    // never ends from hanging the test.
    for (int i = 0; i < 10 && copy_in_progress(); ++i) {
        run(20);
        acknowledge_writes();
    }
    EXPECT_FALSE(copy_in_progress());
    EXPECT_EQ(writes_given_up(), 0u);
    // The status line learns of the end by polling, so it needs one more interval before it
    // changes.
    run(COPY_POLL_MS);
    EXPECT_EQ(st->output.status->text(), "Copy finished!");
    EXPECT_EQ(st->output.status->palette().color(QPalette::WindowText), rgb565(COLOR_OK));
    run(COPY_CLEAR_MS + 20);
    EXPECT_EQ(st->output.status->text(), "");
}

TEST_F(copy_ui, an_unacknowledged_copy_reports_failure_and_reads_the_targets_back) {
    choose_source(st->input, 2);
    tap(st->input.targets[5]);
    ASSERT_TRUE(copy_confirmed(st->input));
    // The data center never answers: the writes are given up after their attempts.
    run(3000);
    EXPECT_FALSE(copy_in_progress());
    EXPECT_GT(writes_given_up(), 0u);
    EXPECT_EQ(st->input.status->text(), "Copy failed!");
    EXPECT_EQ(st->input.status->palette().color(QPalette::WindowText), rgb565(COLOR_ERROR));
    // Every setting of the target is being read back.
    const std::vector<bytes> reads = link.of_type(MSG_PARAM_READ);
    std::vector<bool> asked(PARAM_CHANNEL_SUBS, false);
    for (const bytes& f : reads)
        for (size_t at = 3; at + 2 < f.size() - 1; at += 2) {
            // Ids are two bytes each, high byte first, from offset 3 on. In a 7-byte frame at = 3
            // passes (5 < 6) and at = 5 stops (7 < 6), so one id is read and the last two bytes
            // are left out.
            const int id = be16_at(f, at);
            const int first = param_id(BLOCK_CHANNEL, 5, 0);
            // Other reads may be on the link too, so only ids inside channel 6's block are ticked
            // off, each at its distance from the block's first id.
            if (id >= first && id < first + PARAM_CHANNEL_SUBS) asked[id - first] = true;
        }
    for (int i = 0; i < PARAM_CHANNEL_SUBS; ++i)
        EXPECT_TRUE(asked[static_cast<size_t>(i)]) << i;
}

}  // namespace
