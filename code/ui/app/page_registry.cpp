// The program's pages. Pages that are not built yet show their name on a plain panel, so
// navigation works end to end while they are being written.
#include <QLabel>
#include <QVBoxLayout>

#include "app/app_ui.h"
#include "media/player_page.h"
#include "model/strip_model.h"
#include "pages/dca_page.h"
#include "pages/dyn_editor.h"
#include "pages/effect_page.h"
#include "pages/home_page.h"
#include "pages/input_page.h"
#include "pages/layer_page.h"
#include "pages/mode_page.h"
#include "pages/page_framework.h"
#include "pages/send_overview.h"
#include "pages/settings_frame.h"
#include "pages/strip_return.h"
#include "system/copy_page.h"
#include "system/network_page.h"
#include "system/sys_page.h"

namespace {

void placeholder_create(QWidget* page, int id) {
    auto* layout = new QVBoxLayout(page);
    auto* label = new QLabel(page_name(id), page);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet("color: #8c8c8c;");
    layout->addWidget(label);
}

#define PLACEHOLDER(ID, NAME)                                                               \
    page_desc {                                                                             \
        ID, NAME, placeholder_create, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, \
            nullptr, nullptr, nullptr                                                       \
    }

const page_desc placeholders[] = {
    PLACEHOLDER(PAGE_OUTPUT, "output"),
    PLACEHOLDER(PAGE_OUTLINK, "outlink"),
};

}  // namespace

void page_registry_init() {
    for (int id = 0; id < PAGE_REGISTRY_SLOTS; ++id)
        page_registry_set(id, nullptr);
    for (const page_desc& d : placeholders)
        page_registry_set(d.id, &d);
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
    page_registry_set(PAGE_SET_MODE, &mode_page_desc);
    page_registry_set(PAGE_EFX, &effect_page_desc);
    page_registry_set(PAGE_CHINFO, &send_overview_desc);
    page_registry_set(PAGE_DCA, &dca_page_desc);
    strip_return_set_opener(STRIP_EFFECT, effect_page_return_to_overview);
}
