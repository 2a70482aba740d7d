/*
 * Checks how the page framework calls page hooks during navigation and how it routes keys, encoder
 * steps and parameter changes. Recording hooks append one text line per call to a shared list, and
 * the tests compare that list, so the order of calls is checked along with their arguments. The
 * fixture registers the test pages, builds a root host and installs a navigation counter before
 * each test. Tests usually navigate first, clear the list, then do the one action under test.
 */
#include "pages/page_framework.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ui_reset.h"

namespace {

// Every hook of every test page appends "<page>:<hook>[:arg]".
std::vector<std::string> calls;

std::string tag(QWidget* page) {
    return page->objectName().toStdString();
}

void rec_create(QWidget* page, int) {
    calls.push_back(tag(page) + ":create");
}
void rec_leave(QWidget* page) {
    calls.push_back(tag(page) + ":leave");
}
void rec_show(QWidget* page) {
    calls.push_back(tag(page) + ":show");
}
void rec_enter(QWidget* page, int arg) {
    calls.push_back(tag(page) + ":enter:" + std::to_string(arg));
}
void rec_key(QWidget* page, int key) {
    calls.push_back(tag(page) + ":key:" + std::to_string(key));
}
// The first number is not recorded, only the step, so the log cannot tell encoders apart.
void rec_encoder(QWidget* page, int, int step) {
    calls.push_back(tag(page) + ":step:" + std::to_string(step));
}
// A change from the device gets the suffix ":dc", for example "input:param:72=1200:dc"; a local
// one ends after the value.
void rec_param(QWidget* page, uint16_t id, uint16_t value, bool from_device) {
    calls.push_back(tag(page) + ":param:" + std::to_string(id) + "=" + std::to_string(value) +
                    (from_device ? ":dc" : ""));
}

page_desc rec_desc(int id) {
    return {id,      page_name(id), rec_create, rec_leave, rec_show, rec_enter,
            rec_key, rec_encoder,   nullptr,    rec_param, nullptr,  nullptr};
}

// Static storage matters: the registry is given addresses, and a test expects current_page() to
// return the address of descs[0] itself.
const page_desc descs[] = {rec_desc(PAGE_HOME),    rec_desc(PAGE_HOME_LAYER),
                           rec_desc(PAGE_INPUT),   rec_desc(PAGE_PLAYER),
                           rec_desc(PAGE_SETTING), rec_desc(PAGE_SET_MODE)};
// Registered and held by the root host, but without a create hook, so it isolates that one reason
// for refusing a page.
const page_desc no_create = {PAGE_DCA, "dca",   nullptr, nullptr, nullptr, nullptr,
                             nullptr,  nullptr, nullptr, nullptr, nullptr, nullptr};

int navigations_announced = 0;

class navigation : public ::testing::Test {
  protected:
    void SetUp() override {
        // Starts from a clean framework state, as the registry, the root host and the services
        // outlive a single test. The list is cleared last, so it holds only what the test itself
        // causes.
        ui_state_reset();
        for (const page_desc& d : descs)
            page_registry_set(d.id, &d);
        page_registry_set(PAGE_DCA, &no_create);
        // Decides which pages the root host can show. PAGE_SET_MODE is registered but not in this
        // list, which the refusal test relies on.
        static const int root_ids[] = {0, 1, 2, 3, 4, 5, 6, 7};
        window_.resize(400, 300);
        host_ = page_host_create(&window_, root_ids, 8);
        host_->resize(400, 300);
        page_root_set(host_);
        navigations_announced = 0;
        page_services s;
        s.before_navigation = [] { ++navigations_announced; };
        page_services_set(s);
        calls.clear();
    }
    // Runs before the members are destroyed, so the framework is reset while window_ and its host
    // still exist.
    void TearDown() override { ui_state_reset(); }
    QWidget window_;
    page_host* host_ = nullptr;
};

TEST_F(navigation, first_visit_creates_then_shows_and_enters) {
    nav_to(PAGE_HOME, 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"home:create", "home:show", "home:enter:0"}));
    EXPECT_EQ(current_page_id(), PAGE_HOME);
    EXPECT_EQ(current_page().first, &descs[0]);
    EXPECT_EQ(current_page().second->size(), QSize(400, 300));
    EXPECT_EQ(navigations_announced, 1);
}

TEST_F(navigation, the_current_page_again_only_enters_with_the_new_argument) {
    nav_to(PAGE_INPUT, 3);
    calls.clear();
    nav_to(PAGE_INPUT, 7);
    EXPECT_EQ(calls, (std::vector<std::string>{"input:enter:7"}));
}

TEST_F(navigation, another_page_leaves_and_hides_the_old_one_and_keeps_it) {
    nav_to(PAGE_HOME, 0);
    QWidget* home = current_page().second;
    nav_to(PAGE_INPUT, 2);
    EXPECT_TRUE(home->isHidden());
    calls.clear();
    nav_to(PAGE_HOME, 0);
    // No second "home:create" appears: the old page was only hidden, and going back shows and
    // enters the same widget.
    EXPECT_EQ(calls, (std::vector<std::string>{"input:leave", "home:show", "home:enter:0"}));
    EXPECT_EQ(current_page().second, home);  // never rebuilt
}

TEST_F(navigation, ids_the_host_cannot_show_do_nothing) {
    nav_to(PAGE_HOME, 0);
    calls.clear();
    struct row {
        const char* name;
        int id;
    } rows[] = {{"not held by the root host", PAGE_SET_MODE},
                {"no create hook", PAGE_DCA},
                {"no descriptor", PAGE_OUTPUT},
                {"outside the registry", 99}};
    for (const row& r : rows) {
        nav_to(r.id, 0);
        EXPECT_EQ(current_page_id(), PAGE_HOME) << r.name;
    }
    EXPECT_TRUE(calls.empty());
    // The count stays at the one from PAGE_HOME, so a refused id is turned down before navigation
    // is announced.
    EXPECT_EQ(navigations_announced, 1);
}

TEST_F(navigation, an_empty_host_reports_no_page) {
    static const int ids[] = {PAGE_SET_MODE};
    page_host* host = page_host_create(&window_, ids, 1);
    EXPECT_EQ(page_host_current_id(host), PAGE_NONE);
    EXPECT_EQ(page_host_current(host).first, nullptr);
    // The root host cannot show PAGE_SET_MODE, but this host lists it: what can be shown is
    // decided per host.
    page_host_show(host, PAGE_SET_MODE, 0);
    EXPECT_EQ(page_host_current_id(host), PAGE_SET_MODE);
}

TEST_F(navigation, next_layer_opens_the_layer_page_at_the_current_layer) {
    nav_to(PAGE_INPUT, 0);
    // Coming from another page, the call opens the current layer and does not advance it: 2 stays
    // 2.
    current_layer_set(2);
    calls.clear();
    page_next_layer();
    EXPECT_EQ(current_page_id(), PAGE_HOME_LAYER);
    EXPECT_EQ(calls.back(), "home_layer:enter:2");
    EXPECT_EQ(current_layer(), 2);
}

TEST_F(navigation, next_layer_on_the_layer_page_walks_the_layers_round) {
    nav_to(PAGE_HOME_LAYER, 0);
    // Starting at layer 0, three calls give 1, 2 and then 0 again. Each call enters the page first
    // with the new layer and last with -2.
    for (int expected : {1, 2, 0}) {
        calls.clear();
        page_next_layer();
        EXPECT_EQ(current_layer(), expected);
        EXPECT_EQ(calls.front(), "home_layer:enter:" + std::to_string(expected));
        EXPECT_EQ(calls.back(), "home_layer:enter:-2");
    }
}

TEST_F(navigation, keys_and_steps_reach_the_layer_page_first_then_the_current_page) {
    page_key(9);
    page_encoder(0, 1);
    EXPECT_TRUE(calls.empty());  // no pages yet
    page_key(7);                 // fixed keys are not routed
    EXPECT_TRUE(calls.empty());

    nav_to(PAGE_HOME_LAYER, 0);
    calls.clear();
    page_key(9);
    page_encoder(0, -1);
    // With the layer page itself current, each event is logged once, so it is not delivered a
    // second time as the current page.
    EXPECT_EQ(calls, (std::vector<std::string>{"home_layer:key:9", "home_layer:step:-1"}));

    nav_to(PAGE_INPUT, 0);
    calls.clear();
    page_key(8);
    page_encoder(0, 1);
    // The layer page is hidden now but still gets each key and step, ahead of the current page.
    EXPECT_EQ(calls, (std::vector<std::string>{"home_layer:key:8", "input:key:8",
                                               "home_layer:step:1", "input:step:1"}));
}

TEST_F(navigation, parameter_changes_reach_only_the_current_page) {
    nav_to(PAGE_HOME_LAYER, 0);
    // The layer page exists but is hidden. Unlike keys and steps, a parameter change passes it by,
    // so a page has to catch up when it is entered again.
    nav_to(PAGE_INPUT, 0);
    calls.clear();
    page_param_changed(72, 1200, true);
    EXPECT_EQ(calls, (std::vector<std::string>{"input:param:72=1200:dc"}));
}

}  // namespace
