/*
 * Resets the user interface from the core upwards: link and engine first, then text entry, dialogs
 * and pages, and last the kit, top layer and asset caches that those use.
 */
#include "app/ui_reset.h"

#include "app/core_reset.h"
#include "core/assets.h"
#include "kit/ui_kit.h"
#include "media/player_page.h"
#include "pages/device_list_overlay.h"
#include "pages/edit_model.h"
#include "pages/mode_page.h"
#include "pages/offline_choice.h"
#include "pages/page_framework.h"
#include "pages/scene_dialogs.h"
#include "pages/strip_return.h"
#include "system/history_page.h"
#include "system/system_pages.h"
#include "widgets/confirm_dialog.h"
#include "widgets/text_entry.h"

void ui_state_reset() {
    core_state_reset();
    // The edit box and the icon live on the top layer: end them before it goes.
    text_entry_cancel();
    text_entry_hide_icon();
    confirm_dialog_reset();
    param_map_clear();
    strip_return_reset();
    system_pages_reset();
    mode_page_reset();
    scene_dialogs_reset();
    offline_choice_reset();
    history_page_reset();
    page_root_set(nullptr);
    for (int id = 0; id < PAGE_REGISTRY_SLOTS; ++id)
        page_registry_set(id, nullptr);
    current_layer_set(0);
    page_services_set({});
    page_nav_watch_set(nullptr);
    device_list_set_discovery({});
    device_list_reset();
    player_page_reset();
    ui_kit_reset();
    ui_top_layer_set(nullptr);
    // References returned earlier by res_pixmap and font_get point into these caches and must not
    // be used afterwards. Fonts already registered with Qt stay registered.
    assets_reset();
}
