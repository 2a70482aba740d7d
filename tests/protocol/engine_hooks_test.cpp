// The defaults behind the engine's hooks: each says what it received at the debug level, and
// a log line never shows a password.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "app/core_reset.h"
#include "core/log.h"
#include "protocol/media_hooks.h"
#include "protocol/mode_lock_hooks.h"
#include "protocol/page_hooks.h"
#include "protocol/system_hooks.h"

namespace {

struct network_row {
    const char* name;
    const char* key;
    const char* value;
    const char* line;
};

void PrintTo(const network_row& row, std::ostream* os) {
    *os << row.name;
}

class default_system_hooks : public ::testing::TestWithParam<network_row> {
  protected:
    void SetUp() override {
        core_state_reset();
        log_set_debug(true);
    }
    void TearDown() override { core_state_reset(); }
};

TEST_P(default_system_hooks, network_values_are_logged_with_secrets_masked) {
    const network_row& r = GetParam();
    ::testing::internal::CaptureStdout();
    system_hooks_get().network_apply(r.key, r.value);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, r.line);
}

INSTANTIATE_TEST_SUITE_P(
    keys, default_system_hooks,
    ::testing::Values(
        network_row{"station_key", "STA_KEY", "hunter2", "[hook] network_apply STA_KEY='***'\n"},
        network_row{"access_point_key", "AP_KEY", "hunter2", "[hook] network_apply AP_KEY='***'\n"},
        network_row{"password", "PWD", "1234", "[hook] network_apply PWD='***'\n"},
        network_row{"new_password", "NEWPWD", "5678", "[hook] network_apply NEWPWD='***'\n"},
        network_row{"ssid_is_shown", "AP_SSID", "Mixer", "[hook] network_apply AP_SSID='Mixer'\n"},
        network_row{"key_is_matched_whole", "STA_KEYS", "x",
                    "[hook] network_apply STA_KEYS='x'\n"}),
    [](const ::testing::TestParamInfo<network_row>& info) { return std::string(info.param.name); });

// Without screens values are still announced, no page is current, no mode key starts
// anything, nothing blinks and the player's source is 0.
TEST(default_engine_hooks, answer_as_a_surface_without_those_screens) {
    core_state_reset();
    log_set_debug(true);
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(page_hooks_get().page_exists());
    EXPECT_EQ(page_hooks_get().current_page_id(), -1);
    EXPECT_FALSE(mode_lock_hooks_get().mode_key_recall(1));
    EXPECT_FALSE(mode_lock_hooks_get().mode_key_save(2));
    EXPECT_FALSE(mode_lock_hooks_get().mode_key_blink_running());
    EXPECT_EQ(media_hooks_get().player_source(), 0);
    page_hooks_get().nav_to(7, 0);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "[hook] mode_key_recall 1\n[hook] mode_key_save 2\n[hook] nav_to 7 0\n");
    core_state_reset();
}

// In normal use the terminal stays quiet: the hooks' notes wait for the debug level.
TEST(default_engine_hooks, say_nothing_while_the_debug_level_is_off) {
    core_state_reset();
    log_set_debug(false);
    ::testing::internal::CaptureStdout();
    page_hooks_get().nav_to(7, 0);
    media_hooks_get().media_frame(nullptr, 12);
    system_hooks_get().network_apply("AP_SSID", "Mixer");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    core_state_reset();
}

}  // namespace
