#include "app/core_reset.h"

#include "app/cmdline.h"
#include "core/app_state.h"
#include "core/encoder.h"
#include "core/lang.h"
#include "core/log.h"
#include "history/undo.h"
#include "history/snapshot_taker.h"
#include "link/transport.h"
#include "media/media_scanner.h"
#include "model/strip_model.h"
#include "osc/osc_server.h"
#include "web/web_options.h"
#include "platform/settings.h"
#include "platform/wake.h"
#include "protocol/engine.h"
#include "protocol/media_hooks.h"
#include "protocol/mode_lock_hooks.h"
#include "protocol/page_hooks.h"
#include "protocol/param_table.h"
#include "protocol/system_hooks.h"
#include "scene/pending_import.h"

void core_state_reset() {
    // First, so that no reader thread feeds or wakes anything while the rest is reset.
    transport_reset();
    osc_server_reset();
    web_settings_get() = web_settings{};
    wake_drain();
    app = app_state{};
    param_table_reset();
    undo_reset();  // after the table's: it installs the history's write observer again
    protocol_reset();
    protocol_io_set(nullptr);
    page_hooks_set(nullptr);
    mode_lock_hooks_set(nullptr);
    system_hooks_set(nullptr);
    media_hooks_set(nullptr);
    media_init();
    strip_names_clear();
    strip_table_use_layers({});  // tests may have built the table from other layers
    encoder_set_route({});
    lang_reset();
    settings_set_path(SETTINGS_FILE_DEFAULT);
    log_set_debug(log_debug_from_env());
    start_peer_set(0);
    pending_import_clear();
    snapshot_reset();
}
