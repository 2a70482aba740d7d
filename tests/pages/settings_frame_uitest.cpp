/*
 * Drives the settings frame by taps on the bar, the frame's menu and its header, then checks the
 * title, inner page, checked entry, label texts and pixel colours that result. The fixture opens
 * the frame from the bar and keeps a pointer to its state, from which the tests take the widgets
 * they tap and measure. One test puts a recording page into the page registry; its hooks append
 * strings to a shared vector, so both the arguments and the order of forwarded calls can be
 * compared.
 */
#include <QLabel>
#include <string>
#include <vector>

#include "pages/home_fixture.h"

namespace {

using namespace home_test;

// The mode page records the hooks the frame passes on to it.
std::vector<std::string> mode_calls;
// Creation leaves no entry in mode_calls, so the expected sequences say nothing about when the
// page is built.
void mode_create(QWidget*, int) {}
void mode_leave(QWidget*) {
    mode_calls.push_back("leave");
}
void mode_show(QWidget*) {
    mode_calls.push_back("show");
}
void mode_encoder(QWidget*, int source, int step) {
    mode_calls.push_back("step:" + std::to_string(source) + ":" + std::to_string(step));
}
// The suffix ":dc" keeps the from_device flag visible in the record: (2196, 3, true) becomes
// "param:2196=3:dc", while false adds nothing.
void mode_param(QWidget*, uint16_t id, uint16_t value, bool from_device) {
    mode_calls.push_back("param:" + std::to_string(id) + "=" + std::to_string(value) +
                         (from_device ? ":dc" : ""));
}
void mode_name(QWidget*, int mode, const char* text) {
    mode_calls.push_back("name:" + std::to_string(mode) + ":" + text);
}
// The initialiser is positional, so each hook must stay in the slot page_desc gives it; slots
// without a recorder are null.
const page_desc recording_mode_page = {PAGE_SET_MODE, "set_mode", mode_create, mode_leave,
                                       mode_show,     nullptr,    nullptr,     mode_encoder,
                                       nullptr,       mode_param, nullptr,     mode_name};

class settings_ui : public home_screen {
  protected:
    void SetUp() override {
        home_screen::SetUp();
        tap(bar->settings_tile());
        settle();
        // Read after the tap has opened the frame. A null state fails fatally here, and googletest
        // then skips the test body that would dereference it.
        sf = settings_frame_state_get();
        ASSERT_NE(sf, nullptr);
    }
    settings_frame_state* sf = nullptr;
};

TEST_F(settings_ui, opens_on_the_first_entry_with_its_title_and_page) {
    EXPECT_EQ(current_page_id(), PAGE_SETTING);
    EXPECT_EQ(sf->title->text(), QStringLiteral("Mode"));
    EXPECT_EQ(page_host_current_id(sf->host), PAGE_SET_MODE);
    EXPECT_EQ(radio_group_selected(sf->menu), sf->entries[0]);
    EXPECT_EQ(sf->header_title->text(), QStringLiteral("Setting"));
    // The frame fills the space under the bar.
    EXPECT_EQ(settings_frame_get()->size(), QSize(1280, 800 - GLOBAL_BAR_HEIGHT));
}

TEST_F(settings_ui, each_menu_entry_selects_its_page_and_title) {
    struct row {
        int entry;
        const char* title;
        int page;
    };
    // The rows jump about the menu instead of following its order, and entry 0 comes twice in a
    // row to check that tapping the entry already checked leaves it checked.
    const row rows[] = {{2, "Network", PAGE_NETWORK}, {4, "System", PAGE_SET_SYS},
                        {1, "Copy", PAGE_SET_COPY},   {3, "Language", PAGE_SET_LANG},
                        {5, "History", PAGE_HISTORY}, {0, "Mode", PAGE_SET_MODE},
                        {0, "Mode", PAGE_SET_MODE}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.title);
        tap(sf->entries[r.entry]);
        EXPECT_EQ(sf->title->text(), QString(r.title));
        EXPECT_EQ(page_host_current_id(sf->host), r.page);
        // All entries are looked at after each tap, so an old entry that stayed checked fails too.
        for (int i = 0; i < SETTINGS_ENTRY_COUNT; ++i)
            EXPECT_EQ(obj_checked(sf->entries[i]), i == r.entry) << i;
    }
}

TEST_F(settings_ui, every_show_starts_again_at_the_first_entry) {
    tap(sf->entries[3]);
    ASSERT_EQ(page_host_current_id(sf->host), PAGE_SET_LANG);
    tap(bar->home_tile());
    // The language changes while the home page is up, so the frame must have the new texts by the
    // time it is shown again.
    lang_select("zh-cn");
    tap(bar->settings_tile());
    EXPECT_EQ(page_host_current_id(sf->host), PAGE_SET_MODE);
    EXPECT_EQ(radio_group_selected(sf->menu), sf->entries[0]);
    EXPECT_EQ(sf->title->text(), QString::fromUtf8("模式"));
    EXPECT_EQ(sf->labels[4]->text(), QString::fromUtf8("系统"));
    EXPECT_EQ(sf->header_title->text(), QString::fromUtf8("设置"));
    // The failing EXPECTs above do not end the test, so English comes back even then; an ASSERT
    // placed after the switch could skip this.
    lang_select("en");
}

TEST_F(settings_ui, the_header_returns_to_the_current_layer) {
    current_layer_set(2);
    tap(sf->header);
    EXPECT_EQ(current_page_id(), PAGE_HOME_LAYER);
    EXPECT_EQ(layer_page_state_get()->shown_layer, 2);
}

TEST_F(settings_ui, hooks_reach_the_page_shown_in_the_frame) {
    page_registry_set(PAGE_SET_MODE, &recording_mode_page);
    tap(bar->home_tile());
    tap(bar->settings_tile());
    // Cleared after the reopening, so the calls made by that round trip stay out of the sequence
    // compared below.
    mode_calls.clear();
    // These three calls name no inner page: they enter at the top level, and the frame has to pass
    // them down.
    page_encoder(0, -1);
    page_param_changed(2196, 3, true);
    page_mode_name_changed(4, "Live");
    tap(bar->home_tile());
    EXPECT_EQ(mode_calls,
              (std::vector<std::string>{"step:0:-1", "param:2196=3:dc", "name:4:Live", "leave"}));
    // On the next show the frame calls the shown page's show hook before selecting page 8.
    mode_calls.clear();
    tap(bar->settings_tile());
    // front() on an empty vector is undefined, hence the fatal check first.
    ASSERT_FALSE(mode_calls.empty());
    EXPECT_EQ(mode_calls.front(), "show");
}

TEST_F(settings_ui, screenshot_of_the_settings_frame) {
    tap(sf->entries[2]);
    const QImage shot = save_shot("settings_frame");
    ASSERT_EQ(shot.size(), QSize(1280, 800));

    // The SYSTEM tile that opened the frame is the highlighted one.
    for (QWidget* tile : {bar->settings_tile(), bar->home_tile()}) {
        // Near the right edge at half height, mapped to window coordinates because the shot covers
        // the whole window.
        const QPoint at = in_window(tile, {tile->width() - 3, tile->height() / 2});
        EXPECT_TRUE(colour_near(shot, at, tile == bar->settings_tile() ? BAR_CHECKED : BAR_GREY,
                                PALETTE_TOLERANCE));
    }

    const QColor frame("#313131");
    const QColor checked = blend(frame, QColor("#73C6F7"), 76);
    const QColor rule = blend(frame, QColor("#9E9E9E"), 102);  // palette grey at opacity 102
    QWidget* page = settings_frame_get();
    EXPECT_TRUE(colour_near(shot, in_window(page, {100, page->height() - 20}), frame));
    EXPECT_TRUE(colour_near(shot, in_window(sf->title, {2, 2}), frame));
    EXPECT_EQ(sf->header->height(), 56);

    // A side column 200 wide of 64-high entries; only the selected one is tinted light blue.
    for (int i = 0; i < SETTINGS_ENTRY_COUNT; ++i) {
        SCOPED_TRACE(i);
        QWidget* e = sf->entries[i];
        const QPoint top_left = in_window(e, {0, 0});
        EXPECT_EQ(top_left.x(), 0);
        EXPECT_EQ(e->size(), QSize(200, 64));
        const int mid = top_left.y() + e->height() / 2;
        const QColor look = i == 2 ? checked : frame;
        // For an entry 200 wide at x = 0, columns 2 and 199 lie at its two ends, so the tint must
        // span the full width.
        EXPECT_TRUE(colour_near(shot, {2, mid}, look));
        EXPECT_TRUE(colour_near(shot, {199, mid}, look));
        // The column's right-hand rule, then the content column.
        EXPECT_TRUE(colour_near(shot, {200, mid}, rule, PALETTE_TOLERANCE));
        EXPECT_TRUE(colour_near(shot, {202, mid}, frame));
        // Rules between entries are indented by 12.
        if (i + 1 < SETTINGS_ENTRY_COUNT) {
            // The first row below the entry. Column 6 lies within the indent and shows the frame;
            // column 100 lies on the rule.
            const int y = top_left.y() + e->height();
            EXPECT_TRUE(colour_near(shot, {6, y}, frame));
            EXPECT_TRUE(colour_near(shot, {100, y}, rule, PALETTE_TOLERANCE));
        }
    }
}

}  // namespace
