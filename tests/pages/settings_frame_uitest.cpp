#include <QLabel>
#include <string>
#include <vector>

#include "pages/home_fixture.h"

namespace {

using namespace home_test;

// The mode page records the hooks the frame passes on to it.
std::vector<std::string> mode_calls;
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
void mode_param(QWidget*, uint16_t id, uint16_t value, bool from_device) {
    mode_calls.push_back("param:" + std::to_string(id) + "=" + std::to_string(value) +
                         (from_device ? ":dc" : ""));
}
void mode_name(QWidget*, int mode, const char* text) {
    mode_calls.push_back("name:" + std::to_string(mode) + ":" + text);
}
const page_desc recording_mode_page = {PAGE_SET_MODE, "set_mode", mode_create, mode_leave,
                                       mode_show,     nullptr,    nullptr,     mode_encoder,
                                       nullptr,       mode_param, nullptr,     mode_name};

class settings_ui : public home_screen {
  protected:
    void SetUp() override {
        home_screen::SetUp();
        tap(bar->settings_tile());
        settle();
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
    const row rows[] = {{2, "Network", PAGE_NETWORK}, {4, "System", PAGE_SET_SYS},
                        {1, "Copy", PAGE_SET_COPY},   {3, "Language", PAGE_SET_LANG},
                        {0, "Mode", PAGE_SET_MODE},   {0, "Mode", PAGE_SET_MODE}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.title);
        tap(sf->entries[r.entry]);
        EXPECT_EQ(sf->title->text(), QString(r.title));
        EXPECT_EQ(page_host_current_id(sf->host), r.page);
        for (int i = 0; i < SETTINGS_ENTRY_COUNT; ++i)
            EXPECT_EQ(obj_checked(sf->entries[i]), i == r.entry) << i;
    }
}

TEST_F(settings_ui, every_show_starts_again_at_the_first_entry) {
    tap(sf->entries[3]);
    ASSERT_EQ(page_host_current_id(sf->host), PAGE_SET_LANG);
    tap(bar->home_tile());
    lang_select("zh-cn");
    tap(bar->settings_tile());
    EXPECT_EQ(page_host_current_id(sf->host), PAGE_SET_MODE);
    EXPECT_EQ(radio_group_selected(sf->menu), sf->entries[0]);
    EXPECT_EQ(sf->title->text(), QString::fromUtf8("模式"));
    EXPECT_EQ(sf->labels[4]->text(), QString::fromUtf8("系统"));
    EXPECT_EQ(sf->header_title->text(), QString::fromUtf8("设置"));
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
    mode_calls.clear();
    page_encoder(0, -1);
    page_param_changed(2196, 3, true);
    page_mode_name_changed(4, "Live");
    tap(bar->home_tile());
    EXPECT_EQ(mode_calls,
              (std::vector<std::string>{"step:0:-1", "param:2196=3:dc", "name:4:Live", "leave"}));
    // On the next show the frame calls the shown page's show hook before selecting page 8.
    mode_calls.clear();
    tap(bar->settings_tile());
    ASSERT_FALSE(mode_calls.empty());
    EXPECT_EQ(mode_calls.front(), "show");
}

TEST_F(settings_ui, screenshot_of_the_settings_frame) {
    tap(sf->entries[2]);
    save_shot("settings_frame");
}

}  // namespace
