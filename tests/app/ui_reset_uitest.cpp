/*
 * Takes each piece of process-wide interface state through one cycle: reset, check that it is
 * fresh, disturb it, check that the disturbance shows, reset again and check once more. CASES
 * holds the functions that disturb and inspect each piece, and the fixture supplies the window
 * they work on. ui_state_reset also runs before and after the test body, so that a case starts
 * without what an earlier one left. The table's functions are plain pointers and cannot capture,
 * which is why the navigation counter and the timer id are shared at namespace scope.
 */
#include "app/ui_reset.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <memory>
#include <ostream>
#include <string>

#include "core/app_state.h"
#include "core/assets.h"
#include "kit/ui_kit.h"
#include "link/frame.h"
#include "media/media_scanner.h"
#include "media/player_page.h"
#include "pages/page_framework.h"
#include "pages/scene_dialogs.h"
#include "widgets/file_chooser.h"
#include "widgets/text_entry.h"

namespace {

void stray_create(QWidget*, int) {}

// The registry is handed this object's address, so it lives at namespace scope and is still valid
// after the function that registered it has returned.
const page_desc STRAY_PAGE = {PAGE_INPUT, "input", stray_create, nullptr, nullptr, nullptr,
                              nullptr,    nullptr, nullptr,      nullptr, nullptr, nullptr};

// Counts up from two hooks, the navigation service and the navigation watch, and is not set back
// to zero, so a reader compares it with an earlier value.
int navigations = 0;
// The first freshness check runs before a timer is made and asks about id 0, which must not name a
// live timer.
ui_timer_id stray_timer = 0;

// True when a navigation no longer announces itself to the services a test installed.
bool navigation_unannounced(QWidget* window) {
    // The check navigates for real, so it saves the registry entry here and puts it back at the
    // end, leaving the registry as it was found.
    const page_desc* before = page_registry_get(PAGE_INPUT);
    page_registry_set(PAGE_INPUT, &STRAY_PAGE);
    const int ids[] = {PAGE_INPUT};
    const int seen = navigations;
    {
        // The host lives in its own block so that it is gone before the stray page is taken out of
        // the registry.
        page_host host(window, ids, 1);
        page_host_show(&host, PAGE_INPUT, 0);
    }
    page_registry_set(PAGE_INPUT, before);
    return navigations == seen;
}

// One piece of the user interface's process-wide state: how a test leaves it changed, and how
// a fresh process has it. Both get the test's window.
struct reset_case {
    // Also becomes the last part of the googletest name, so it has to be unique and made of
    // letters, digits and underscores.
    const char* name;
    void (*dirty)(QWidget* window);
    bool (*fresh)(QWidget* window);
};

// Googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// reset_case; without it a failing row is printed as raw bytes.
void PrintTo(const reset_case& row, std::ostream* os) {
    *os << row.name;
}

// Fresh does not mean empty in each row: font_path must start with ":/", the prefix of Qt's
// built-in resources, which no path in the temporary folder has.
const reset_case CASES[] = {
    {"core_state", [](QWidget*) { app.ui_ready = 1; }, [](QWidget*) { return app == app_state{}; }},
    {"page_registry", [](QWidget*) { page_registry_set(PAGE_INPUT, &STRAY_PAGE); },
     [](QWidget*) {
         for (int id = 0; id < PAGE_REGISTRY_SLOTS; ++id)
             if (page_registry_get(id)) return false;
         return true;
     }},
    {"root_host",
     [](QWidget* window) {
         // Static because the host outlives this function, and so must the ids it was given.
         static const int ids[] = {PAGE_HOME};
         page_root_set(page_host_create(window, ids, 1));
     },
     [](QWidget*) { return page_root() == nullptr; }},
    {"current_layer", [](QWidget*) { current_layer_set(2); },
     [](QWidget*) { return current_layer() == 0; }},
    {"navigation_services",
     [](QWidget*) {
         page_services s;
         s.before_navigation = [] { ++navigations; };
         page_services_set(s);
     },
     navigation_unannounced},
    {"navigation_watch", [](QWidget*) { page_nav_watch_set([](int) { ++navigations; }); },
     [](QWidget*) { return page_nav_watch_get() == nullptr; }},
    {"top_layer", [](QWidget* window) { ui_top_layer_set(window); },
     [](QWidget*) { return !ui_top_layer() && !ui_screen(); }},
    {"kit_timer", [](QWidget*) { stray_timer = ui_timer_create(1000, -1, [] {}); },
     [](QWidget*) { return !ui_timer_exists(stray_timer); }},
    {"message_box",
     [](QWidget* window) {
         ui_top_layer_set(window);
         toast_show("stray", 0xFFFF, 60000, nullptr, true);
     },
     [](QWidget*) { return !toast_visible(); }},
    {"loading_box",
     [](QWidget* window) {
         ui_top_layer_set(window);
         loading_box_show();
     },
     [](QWidget*) { return !loading_box_visible(); }},
    {"notice_overlay",
     [](QWidget* window) {
         ui_top_layer_set(window);
         notice_overlay_create();
     },
     [](QWidget*) { return notice_overlay() == nullptr; }},
    {"text_entry",
     [](QWidget* window) {
         ui_top_layer_set(window);
         text_entry_begin([](QWidget*, uint16_t, int, void*, const char*) {},
                          QRect(10, 10, 200, 40), window, 1, 0, nullptr, "stray");
     },
     [](QWidget*) { return !text_entry_active(); }},
    {"text_entry_icon",
     [](QWidget* window) {
         ui_top_layer_set(window);
         text_entry_show_icon([](QWidget*, uint16_t, uint16_t, void*) {}, QRect(10, 10, 200, 40),
                              true, window, 1, 0, nullptr);
     },
     [](QWidget*) { return !text_entry_icon() || text_entry_icon()->isHidden(); }},
    {"font_folder", [](QWidget*) { assets_reset(QDir::tempPath()); },
     [](QWidget*) { return font_path().startsWith(":/"); }},
    {"player_recording",
     [](QWidget*) {
         player_page_register();
         const uint8_t p[12] = {2, 5, 5};  // the recorder records
         uint8_t f[32];
         // Both arguments are evaluated before the call, so frame_build has filled f and returned
         // its length by the time media_on_frame reads it.
         media_on_frame(f, frame_build(f, sizeof f, 113, p, sizeof p));
     },
     [](QWidget*) { return !player_recording(); }},
    {"scene_file_worker",
     [](QWidget* window) {
         ui_top_layer_set(window);
         scene_save_dialog("{}", "reset_case.scn");
         QFile::remove(QStringLiteral(QX_BINARY_DIR "/reset_case.scn"));
         file_chooser* d = scene_dialog_current();
         d->open_folder(QX_BINARY_DIR);
         // Each turn runs Qt's events and the kit's timers. The loop gives up after 1000 turns of
         // at least 2 ms, about two seconds, so a stuck read cannot hang the test.
         for (int i = 0; i < 1000 && d->reading(); ++i) {
             QTest::qWait(2);
             ui_timer_handler();
         }
         d->accept();          // as the Save button
         scene_open_dialog();  // its folder read is under way at the reset
     },
     // Joined, not left running into the next test.
     [](QWidget*) {
         // The dialog term keeps this false after the change even if both workers have already
         // finished by then.
         return scene_workers_running() == 0 && file_chooser_reads_running() == 0 &&
                !scene_dialog_current();
     }},
};

class ui_reset : public ::testing::TestWithParam<reset_case> {
  protected:
    void SetUp() override {
        ui_state_reset();
        window = std::make_unique<QWidget>();
        window->resize(1280, 800);
        window->show();
    }
    void TearDown() override {
        // The reset comes before the window is destroyed, because the cases install the window as
        // top layer and build hosts and boxes on it.
        ui_state_reset();
        window.reset();
    }
    std::unique_ptr<QWidget> window;
};

TEST_P(ui_reset, puts_the_state_back_as_a_fresh_process_has_it) {
    const reset_case& c = GetParam();
    ASSERT_TRUE(c.fresh(window.get())) << "fresh after the first reset";
    c.dirty(window.get());
    // Without this check, a dirty function that changed nothing would let the test pass while
    // proving nothing about the reset.
    ASSERT_FALSE(c.fresh(window.get())) << "the change is seen";
    ui_state_reset();
    EXPECT_TRUE(c.fresh(window.get()));
}

INSTANTIATE_TEST_SUITE_P(pieces, ui_reset, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<reset_case>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
