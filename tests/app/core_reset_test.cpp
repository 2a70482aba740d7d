#include "app/core_reset.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <ostream>
#include <string>

#include "core/app_state.h"
#include "core/encoder.h"
#include "core/lang.h"
#include "history/snapshot_taker.h"
#include "history/undo.h"
#include "link/frame.h"
#include "link/transport.h"
#include "media/media_scanner.h"
#include "model/strip_model.h"
#include "platform/settings.h"
#include "platform/wake.h"
#include "protocol/engine.h"
#include "protocol/media_hooks.h"
#include "protocol/mode_lock_hooks.h"
#include "protocol/outbound.h"
#include "protocol/page_hooks.h"
#include "protocol/param_table.h"
#include "protocol/system_hooks.h"

namespace {

// Stand-ins that a test would have installed.
param_hooks stray_table_hooks;
// The hook cases compare only the addresses of these objects with what the getters return, so
// their contents do not matter.
page_hooks stray_page_hooks;
mode_lock_hooks stray_mode_lock_hooks;
system_hooks stray_system_hooks;
media_hooks stray_media_hooks;

// Counts the frames it is given and delivers none, so a rise in sent proves that the engine still
// uses this link.
struct counting_io : protocol_io {
    int sent = 0;
    int receive(ring_buffer*) override { return 0; }
    void send(const uint8_t*, int) override { ++sent; }
    void peer_clear() override {}
} stray_io;

// At namespace scope because the route below is a lambda without captures and could not reach a
// local counter.
int encoder_steps = 0;

const std::string STRAY_SETTINGS = QX_BINARY_DIR "/core_reset_test_nativecfg.ini";

// True when a frame sent now does not reach the stand-in link.
bool send_misses_stray_io() {
    // Only the difference counts, so frames sent by an earlier check do no harm.
    const int before = stray_io.sent;
    const uint8_t frame[] = {0xA5, 0x05, 0x63, 0x00, 0x00};
    protocol_send(frame, sizeof frame);
    return stray_io.sent == before;
}

bool wake_pending() {
    // A timeout of 0 makes poll return at once, and nothing is read from the descriptor, so asking
    // does not use up the wake.
    pollfd p{wake_init(), POLLIN, 0};
    return poll(&p, 1, 0) > 0;
}

std::string settings_lang() {
    char buf[16];
    settings_get_lang(buf, sizeof buf);
    return buf;
}

// One piece of process-wide state: how a test leaves it changed, and how a fresh process has it.
struct reset_case {
    const char* name;
    // Plain function pointers, which lambdas without captures convert to. After dirty, fresh must
    // return false, or the row proves nothing.
    void (*dirty)();
    bool (*fresh)();
};

void PrintTo(const reset_case& row, std::ostream* os) {
    *os << row.name;
}

const reset_case CASES[] = {
    {"app_state",
     [] {
         app.link_online = 1;
         app.ui_ready = 1;
         app.link_type = LINK_STOPPED;
     },
     [] { return app == app_state{}; }},
    {"table_values", [] { param_put(700, 5); }, [] { return param_get(700) == 0; }},
    {"table_write_marks", [] { param_set(72, 5); }, [] { return !writes_pending(); }},
    {"table_read_marks", [] { param_request(80); }, [] { return !reads_pending(); }},
    {"table_read_complete", [] { read_complete_set(true); }, [] { return !read_complete(); }},
    {"table_link_groups",
     [] {
         // Two neighbouring parameters get the same group value 1. The rebuild then derives the
         // member lists, where this group is found at index 0.
         param_put(PARAM_LINK_GROUP_FIRST, 1);
         param_put(PARAM_LINK_GROUP_FIRST + 1, 1);
         link_groups_rebuild();
     },
     [] { return link_group_members(0).count == 0; }},
    {"undo_history",
     [] {
         // Leaves a recorded write and also an action still open, so that both halves of the fresh
         // check have something to find.
         param_set(72, 7);
         undo_action_begin("copy");
     },
     [] { return undo_count() == 0 && redo_count() == 0 && !undo_action_open(); }},
    {"undo_recording",
     [] { param_table_reset(); },
     [] {
         // The reset leaves the history recording: a write is one action to take back.
         const bool was_empty = undo_count() == 0;
         // This probe changes the history itself, so it resets again before it returns. Otherwise
         // its own write would still be there at the next call, and was_empty would be false
         // whatever the dirty step had done.
         param_set(72, 9);
         const bool recorded = undo_count() == 1;
         core_state_reset();
         return was_empty && recorded;
     }},
    {"table_hooks", [] { param_hooks_set(&stray_table_hooks); },
     [] { return &param_hooks_get() != &stray_table_hooks; }},
    {"engine_page_hooks", [] { page_hooks_set(&stray_page_hooks); },
     [] { return &page_hooks_get() != &stray_page_hooks; }},
    {"engine_mode_lock_hooks", [] { mode_lock_hooks_set(&stray_mode_lock_hooks); },
     [] { return &mode_lock_hooks_get() != &stray_mode_lock_hooks; }},
    {"engine_system_hooks", [] { system_hooks_set(&stray_system_hooks); },
     [] { return &system_hooks_get() != &stray_system_hooks; }},
    {"engine_media_hooks", [] { media_hooks_set(&stray_media_hooks); },
     [] { return &media_hooks_get() != &stray_media_hooks; }},
    {"engine_link", [] { protocol_io_set(&stray_io); }, send_misses_stray_io},
    {"engine_receive_queue",
     [] {
         const uint8_t noise[] = {1, 2, 3};
         ring_write(protocol_ring(), noise, sizeof noise);
     },
     [] { return ring_count(protocol_ring()) == 0; }},
    {"engine_mode_names", [] { mode_name_put(1, "Live", 4); },
     [] { return std::strcmp(mode_name(1), "模式1") == 0; }},
    {"engine_mode_recall", [] { mode_recall_start(2); }, [] { return mode_recall_pending() == 0; }},
    {"engine_scene_store", [] { scene_title_put("Gig"); }, [] { return scene_title()[0] == '\0'; }},
    {"engine_lamps", [] { lamp_set(3, true); }, [] { return !lamp_get(3); }},
    {"transport_settings",
     [] {
         link_config.udp_port = 1;
         link_config.tcp_port = 2;
     },
     [] {
         // Compared with a default link_settings, so the test need not repeat the port numbers.
         return link_config.udp_port == link_settings{}.udp_port &&
                link_config.tcp_port == link_settings{}.tcp_port;
     }},
    {"transport_peer", [] { peer_address_set(0x0100007F); },
     [] { return peer_address_get() == 0; }},
    {"transport_open",
     [] {
         // transport_open takes no argument; the kind of link is set in app beforehand.
         app.link_type = LINK_TCP;
         transport_open();
     },
     [] { return !tcp_status_get().open; }},
    {"custom_strip_names", [] { strip_name_put(3, "Kick", 4); },
     [] { return strip_name(3)[0] == '\0'; }},
    {"snapshots",
     [] {
         // Changes two things at once, the device name and the root folder, and the row is fresh
         // only when both are back.
         snapshot_device_seen("R90");
         snapshot_root_override("/nowhere");
     },
     [] { return snapshot_device_name().empty() && snapshot_root_used() == snapshot_root(); }},
    {"strip_layers",
     [] {
         // Static, so the entries outlive this call: a span only points at them.
         static constexpr layer_entry pair[] = {{3, 2, 1, 0, 0}};
         const std::span<const layer_entry> layers[] = {layer_entries(0), layer_entries(1), pair};
         strip_table_use_layers(layers);
     },
     [] { return !strip_is_stereo(STRIP_AUX, 2) && strip_is_stereo(STRIP_AUX, 8); }},
    {"encoder_route", [] { encoder_set_route([](int, int) { ++encoder_steps; }); },
     [] {
         // Turns the encoder once. If the stray route were still installed, the count would go up
         // by one.
         const int before = encoder_steps;
         encoder_step(0, 1);
         return encoder_steps == before;
     }},
    {"language",
     [] {
         lang_register(lang_builtin_list());
         lang_select("en");
     },
     [] { return lang_current()[0] == '\0'; }},
    {"settings_file",
     [] {
         // The temporary stream closes at the end of this statement, so the file is complete
         // before the settings are pointed at it.
         std::ofstream(STRAY_SETTINGS) << "[app]\nLANG=stray\n";
         settings_set_path(STRAY_SETTINGS);
     },
     [] { return settings_lang() != "stray"; }},
    {"pending_wake", [] { wake_ui(); }, [] { return !wake_pending(); }},
    {"media_walk", [] { media_scan_start(); },
     [] { return !media_is_scanning() && media_live_nodes() == 0; }},
    {"media_status",
     [] {
         const uint8_t p[12] = {2, 6, 1};
         uint8_t f[32];
         // frame_build fills f and returns the length before media_on_frame is entered, so the one
         // buffer serves both calls.
         media_on_frame(f, frame_build(f, sizeof f, 113, p, sizeof p));
     },
     [] { return media_play_device() == 0 && media_attached() == 0; }},
};

class core_reset : public ::testing::TestWithParam<reset_case> {
  protected:
    void SetUp() override {
        wake_init();
        core_state_reset();
    }
    void TearDown() override {
        // The reset comes first so that the settings no longer use the stray file when it is
        // deleted. In the cases that never wrote it, the removal fails and the result is ignored.
        core_state_reset();
        std::remove(STRAY_SETTINGS.c_str());
    }
};

// The middle check guards the last one: a dirty function without effect would let the final check
// pass even if the reset did nothing. The ASSERT forms stop the test there, since the later steps
// would then mean nothing.
TEST_P(core_reset, puts_the_state_back_as_a_fresh_process_has_it) {
    const reset_case& c = GetParam();
    ASSERT_TRUE(c.fresh()) << "fresh after the first reset";
    c.dirty();
    ASSERT_FALSE(c.fresh()) << "the change is seen";
    core_state_reset();
    EXPECT_TRUE(c.fresh());
}

INSTANTIATE_TEST_SUITE_P(pieces, core_reset, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<reset_case>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
