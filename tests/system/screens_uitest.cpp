// Pictures of every system page, dialog and overlay in both languages, under
// <build>/system_shots/, with probes of what the user must (and must not) see on them.
#include <QDir>
#include <QLabel>

#include "system/copy_page.h"
#include "system/lock_dialogs.h"
#include "system/network_page.h"
#include "system/sys_page.h"
#include "system_fixture.h"
#include "widgets/confirm_dialog.h"
#include "widgets/drop_down.h"
#include "widgets/strip_parts.h"

namespace {

using namespace system_test;

// Runs each test once per language, the parameter being the language code. The base fixture has
// already built the screen when the language changes, so the bar is retranslated by hand and the
// settings frame is left and shown again before a test opens its page.
class system_shots : public system_screen, public ::testing::WithParamInterface<const char*> {
  protected:
    void SetUp() override {
        system_screen::SetUp();
        lang_select(GetParam());
        global_bar_retranslate();
        // The frame re-applies its texts when shown again.
        tap(bar->home_tile());
        tap(bar->settings_tile());
        settle();
    }
    void TearDown() override {
        // The language is shared by the whole program and would otherwise leak into the tests that
        // compare English texts.
        lang_select("en");
        system_screen::TearDown();
    }
    // Saves the window as name_language.png, for example network_ap_zh-cn.png, and overwrites the
    // picture of an earlier run. It also looks for the secrets these tests use on the visible
    // labels; a test that enters a new one must add it to that list to have it covered.
    QImage shot(const std::string& name) {
        settle();
        const QString dir = QStringLiteral(QX_BINARY_DIR "/system_shots");
        QDir().mkpath(dir);
        const QImage img = window->grab().toImage();
        EXPECT_TRUE(img.save(dir + "/" + QString::fromStdString(name) + "_" + GetParam() + ".png"));
        // No typed secret ever appears in clear on any label.
        for (QLabel* l : window->findChildren<QLabel*>())
            for (const char* secret : {"hunter22", "s3cret12", "joinme99"})
                EXPECT_FALSE(l->isVisible() && l->text().contains(secret)) << name;
        return img;
    }
};

TEST_P(system_shots, network_page) {
    open_entry(2);
    network_page_state* st = network_page_state_get();
    shot("network_start");
    feed_text(MSG_KV_QUERY,
              "ETH_DHCP=off\nETH_IP=192.0.2.90\nETH_NETMASK=255.255.255.0\nETH_GATEWAY=192.0.2.1\n"
              "ETH_DNS=192.0.2.1\nAP_SSID=QX-R90\nAP_KEY=hunter22\nAPIP=198.51.100.1\n"
              "DOMAIN=qx-r90.local\n");
    shot("network_ap");
    feed_text(MSG_KV_QUERY,
              "ETH_DHCP=on\nWIFI_MODE=sta\nSTA_SSID=Stage\nWIFI_STATE=up\n"
              "WIFI_DHCP=off\nWIFI_IP=198.51.100.9\n");
    shot("network_station");
    reveal(st->sta_ok);
    shot("network_station_scrolled");
    reveal(st->status_box);
    tap(st->status_box);
    feed(MSG_WIFI_LIST, {3, 'S', 't', 'a', 'g', 'e', 0, 'F', 'O', 'H', 0, 'B', 'a', 'r', 0});
    tap(st->list_entries[1]);
    edit(st->list_key, "joinme99");
    shot("network_list");
    // The list is closed first so that the notice is pictured over the page itself.
    tap(st->list_cancel);
    feed_text(MSG_KV_COMMAND, "ETH_DHCP=on\n");
    shot("network_saved_notice");
}

TEST_P(system_shots, system_page_and_dialogs) {
    open_entry(4);
    sys_page_state* st = sys_page_state_get();
    feed_text(MSG_KV_QUERY, "DEVNAME=FOH Rack\nFW_VER=1.2.0\n");
    shot("system");
    tap(st->device_name);
    shot("system_rename");
    text_entry_cancel();
    tap(st->password);
    edit(password_dialog().fields[0], "s3cret12");
    edit(password_dialog().fields[1], "hunter22");
    shot("password");
    tap(password_dialog().fields[2]);
    // The keys go straight to the editor and nothing confirms them, so the picture shows the
    // editor still open.
    QTest::keyClicks(text_entry_editor(), "hunter22");
    shot("password_typing");
    text_entry_cancel();
    tap(password_dialog().change);
    shot("password_mismatch");
    // The toast is taken down so that it does not show in the pictures that follow.
    toast_hide();
    tap(password_dialog().cancel);
    tap(st->lock);
    edit(lock_dialog().field, "s3cret12");
    shot("lock");
    tap(lock_dialog().cancel);
    feed(MSG_PARAM_NOTIFY, pairs({{PARAM_LOCK_STATE, 1}}));
    shot("unlock_screen");
    // Lock state 0 takes the unlock screen away again; the reset button below it must be reachable
    // for the next tap.
    feed(MSG_PARAM_NOTIFY, pairs({{PARAM_LOCK_STATE, 0}}));
    tap(st->reset);
    shot("reset_ask");
    tap(confirm_dialog().action);
    run(5000);
    shot("reset_counting");
    // No reply is fed, so the time spent here, on top of the five seconds before, carries the
    // reset past its limit.
    run(FACTORY_RESET_TIMEOUT_S * 1000);
    shot("reset_timeout");
}

TEST_P(system_shots, language_page) {
    // The page marks the stored language, not the running one. Storing "en" gives both runs the
    // same start, and the tap on Chinese is then a real change.
    settings_set_lang("en");
    open_entry(3);
    shot("language");
    tap(lang_page_state_get()->chinese);
    shot("language_notice");
}

TEST_P(system_shots, copy_page) {
    open_entry(1);
    copy_page_state* st = copy_page_state_get();
    shot("copy");
    tap(st->input.source);
    shot("copy_source_list");
    // The opened list is a widget of its own, so the tap goes to it, at a point in its own
    // coordinates.
    tap(st->input.source->list(), st->input.source->entry_rect(2).center());
    EXPECT_EQ(st->input.source->current(), 2);
    for (int t : {4, 5})
        tap(st->input.targets[static_cast<size_t>(t)]);
    tap(st->input.copy);
    shot("copy_confirm");
    tap(confirm_dialog().action);
    shot("copy_copying");
    // Nothing answers the copy, so letting the time pass leads to the failure picture.
    run(3000);
    shot("copy_failed");
}

INSTANTIATE_TEST_SUITE_P(lang, system_shots, ::testing::Values("en", "zh-cn"),
                         [](const auto& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so the hyphen of "zh-cn" cannot be used.
                             return std::string(info.param) == "en" ? "en" : "zh";
                         });

}  // namespace
