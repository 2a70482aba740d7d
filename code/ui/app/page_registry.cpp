// The program's pages, by id.
#include "app/app_ui.h"
#include "media/player_page.h"
#include "model/strip_model.h"
#include "pages/aux_follow_editor.h"
#include "pages/dca_page.h"
#include "pages/dyn_editor.h"
#include "pages/effect_page.h"
#include "pages/home_page.h"
#include "pages/input_page.h"
#include "pages/layer_page.h"
#include "pages/mode_page.h"
#include "pages/output_page.h"
#include "pages/page_framework.h"
#include "pages/send_overview.h"
#include "pages/settings_frame.h"
#include "pages/strip_return.h"
#include "system/copy_page.h"
#include "system/history_page.h"
#include "system/network_page.h"
#include "system/sys_page.h"

// Has to run before the root page host shows the home page, since that page is looked up by its
// id. A new page needs its own line after the clearing loop, with an id below PAGE_REGISTRY_SLOTS.
void page_registry_init() {
    // Clears every slot first, so an id without a page below holds null and nothing remains from
    // an earlier fill.
    for (int id = 0; id < PAGE_REGISTRY_SLOTS; ++id)
        page_registry_set(id, nullptr);
    page_registry_set(PAGE_HOME, &home_page_desc);
    page_registry_set(PAGE_HOME_LAYER, &layer_page_desc);
    page_registry_set(PAGE_INPUT, &input_page_desc);
    page_registry_set(PAGE_SETTING, &settings_frame_desc);
    page_registry_set(PAGE_CHARTS, &charts_page_desc);
    page_registry_set(PAGE_OUTCOMP, &outcomp_page_desc);
    page_registry_set(PAGE_PLAYER, &player_page_desc);
    page_registry_set(PAGE_SET_COPY, &copy_page_desc);
    page_registry_set(PAGE_NETWORK, &network_page_desc);
    page_registry_set(PAGE_SET_LANG, &lang_page_desc);
    page_registry_set(PAGE_SET_SYS, &sys_page_desc);
    page_registry_set(PAGE_HISTORY, &history_page_desc);
    page_registry_set(PAGE_SET_MODE, &mode_page_desc);
    page_registry_set(PAGE_EFX, &effect_page_desc);
    page_registry_set(PAGE_CHINFO, &send_overview_desc);
    page_registry_set(PAGE_DCA, &dca_page_desc);
    // Besides its page, the effect strip type gets an opener, the function that leads back to the
    // effect overview.
    strip_return_set_opener(STRIP_EFFECT, effect_page_return_to_overview);
    page_registry_set(PAGE_OUTPUT, &output_page_desc);
    page_registry_set(PAGE_OUTLINK, &outlink_page_desc);
    // The same for aux strips, which return to the overview of the output page.
    strip_return_set_opener(STRIP_AUX, output_page_return_to_overview);
}
