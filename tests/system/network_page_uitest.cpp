/*
 * Drives the network page with taps, typed text and fed messages, and checks both what it shows
 * and what it sends. Replies arrive as MSG_KV_QUERY and fill the fields; edits and switches stay
 * on the page until an OK button turns them into one MSG_KV_COMMAND of KEY=value lines. The answer
 * to that command comes back under the same type and shows up as a timed notice. Sent messages
 * pile up during a test unless link.sent is cleared, so a count of one also proves that earlier
 * steps sent nothing.
 */
#include <QLabel>

#include "protocol/kv.h"
#include "system/network_page.h"
#include "system/sys_parts.h"
#include "system_fixture.h"
#include "widgets/check_button.h"
#include "widgets/image_view.h"
#include "widgets/strip_parts.h"

namespace {

using namespace system_test;

class network_ui : public system_screen {
  protected:
    void SetUp() override {
        system_screen::SetUp();
        open_entry(2);
        st = network_page_state_get();
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with a
        // null st.
        ASSERT_NE(st, nullptr);
    }
    network_page_state* st = nullptr;
};

TEST_F(network_ui, showing_the_page_asks_for_every_key_once) {
    const std::vector<std::string> q = texts(MSG_KV_QUERY);
    // The keys are spread over three queries, and a key with nothing after its equals sign asks
    // for the value. The count is asserted, not just expected, because the lines below index up to
    // q[2].
    ASSERT_EQ(q.size(), 3u);
    EXPECT_EQ(q[0], "ETH_DHCP=\nETH_IP=\nETH_NETMASK=\nETH_GATEWAY=\nETH_DNS=\n");
    EXPECT_EQ(q[1], "AP_SSID=\nAP_KEY=\nSTA_SSID=\nSTA_KEY=\nAPIP=\nDOMAIN=\n");
    EXPECT_NE(q[2].find("WIFI_MODE="), std::string::npos);
    // The start values before any reply.
    EXPECT_EQ(st->wired[0]->text(), "0.0.0.0");
    EXPECT_EQ(st->wired[3]->text(), "8.8.8.8");
    EXPECT_TRUE(st->ap->isChecked());
    EXPECT_FALSE(st->status_box->isVisible());
}

TEST_F(network_ui, the_dhcp_boxes_and_the_mode_radios_take_a_finger_and_show_their_state) {
    // Where a control's field is drawn on the screen: blue when checked, dark grey when not.
    const auto field_is = [&](check_button* b, bool checked) {
        // The picture is taken at the moment of the call, so callers settle the page first;
        // otherwise the look from before the tap could be compared.
        const QImage img = window->grab().toImage();
        const QPoint at = in_window(b, b->indicator_rect().center() + QPoint(0, -9));
        return colour_near(img, at, checked ? rgb888(PALETTE_BLUE_MAIN) : rgb565(COLOR_CONTROL), 8);
    };
    struct language {
        const char* name;
        const char* dhcp;
    };
    for (const language lang : {language{"en", "Obtain an IP address automatically"},
                                language{"zh-cn", "自动获得IP地址"}}) {
        SCOPED_TRACE(lang.name);
        // The page is left through the home tile and opened anew to take up the new language, and
        // st is fetched again for the page now shown.
        lang_select(lang.name);
        tap(bar->home_tile());
        tap(bar->settings_tile());
        settle();
        open_entry(2);
        st = network_page_state_get();
        // Both rounds start from the same fed state, DHCP off and access point mode, whatever the
        // round before left behind.
        feed_text(MSG_KV_QUERY, "ETH_DHCP=off\nWIFI_MODE=ap\nWIFI_DHCP=off\n");
        for (check_button* b : {st->wired_dhcp, st->ap, st->station}) {
            EXPECT_GE(b->height(), 44) << b->text().toStdString();
            EXPECT_GE(b->width(), b->sizeHint().width()) << "the text shows whole";
        }
        EXPECT_EQ(st->wired_dhcp->text().toStdString(), lang.dhcp);
        EXPECT_EQ(st->sta_dhcp->text().toStdString(), lang.dhcp);
        // The check box: a tap on its text checks it, a second unchecks it.
        reveal(st->wired_dhcp);
        settle();
        EXPECT_TRUE(field_is(st->wired_dhcp, false));
        // 16 pixels from the right edge is on the text and not on the box, so this shows that the
        // whole control takes the tap.
        tap(st->wired_dhcp, QPoint(st->wired_dhcp->width() - 16, st->wired_dhcp->height() / 2));
        settle();
        EXPECT_TRUE(st->wired_dhcp->isChecked());
        EXPECT_TRUE(field_is(st->wired_dhcp, true));
        EXPECT_FALSE(sys_field_enabled(st->wired[0]));
        tap(st->wired_dhcp);
        settle();
        EXPECT_FALSE(st->wired_dhcp->isChecked());
        EXPECT_TRUE(field_is(st->wired_dhcp, false));
        EXPECT_TRUE(sys_field_enabled(st->wired[0]));
        // The radios: one of the pair, the checked one filled, the other an outline.
        reveal(st->station);
        settle();
        EXPECT_TRUE(field_is(st->ap, true));
        EXPECT_TRUE(field_is(st->station, false));
        tap(st->station);
        settle();
        EXPECT_TRUE(st->station->isChecked());
        EXPECT_FALSE(st->ap->isChecked());
        EXPECT_TRUE(st->station_panel->isVisible());
        EXPECT_TRUE(field_is(st->station, true));
        EXPECT_TRUE(field_is(st->ap, false));
        tap(st->station);  // a tap on the chosen one keeps it chosen
        settle();
        EXPECT_TRUE(st->station->isChecked());
        tap(st->ap);
        settle();
        EXPECT_TRUE(st->ap->isChecked());
        EXPECT_FALSE(st->station->isChecked());
        EXPECT_TRUE(st->ap_panel->isVisible());
        // Nothing clears the sent messages between the rounds, so this covers the taps made so far
        // in both languages.
        EXPECT_TRUE(texts(MSG_KV_COMMAND).empty()) << "the controls send nothing by themselves";
    }
    lang_select("en");
}

TEST_F(network_ui, replies_fill_the_fields_and_secrets_show_as_stars) {
    feed_text(MSG_KV_QUERY,
              "ETH_DHCP=off\nETH_IP=192.0.2.7\nAP_SSID=Stage\nAP_KEY=hunter22\nAPIP=198.51.100.1\n"
              "DOMAIN=\nSTA_KEY=hidden99\nWIFI_MODE=sta\nWIFI_STATE=up\nWIFI_IP=198.51.100.3\n");
    EXPECT_FALSE(st->wired_dhcp->isChecked());
    EXPECT_EQ(st->wired[0]->text(), "192.0.2.7");
    EXPECT_EQ(st->ap_ssid->text(), "Stage");
    // One star for each character: the eight of the fed key give eight stars.
    EXPECT_EQ(st->ap_key->text(), "********");
    EXPECT_EQ(st->ap_ip->text(), "IP: 198.51.100.1");
    EXPECT_EQ(st->ap_url->text(), "URL: ");
    EXPECT_EQ(st->sta[0]->text(), "198.51.100.3");
    // Station mode: its panel and the status box with the green "connected" icon.
    EXPECT_TRUE(st->station->isChecked());
    EXPECT_FALSE(st->ap->isChecked());
    EXPECT_TRUE(st->station_panel->isVisible());
    EXPECT_FALSE(st->ap_panel->isVisible());
    EXPECT_TRUE(st->status_box->isVisible());
    EXPECT_EQ(st->status_icon->source(), "res/setting/png_icon_wifi_conn.png");
    EXPECT_EQ(st->status_icon->recolor(), rgb565(COLOR_OK));
    // No label anywhere on the page shows a key.
    for (QLabel* l : st->page->findChildren<QLabel*>()) {
        EXPECT_FALSE(l->text().contains("hunter22"));
        EXPECT_FALSE(l->text().contains("hidden99"));
    }
    feed_text(MSG_KV_QUERY, "DOMAIN=mixer.local\nWIFI_MODE=ap\n");
    EXPECT_EQ(st->ap_url->text(), "URL: http://mixer.local/");
    EXPECT_TRUE(st->ap_panel->isVisible());
    // The last WIFI_STATE fed was "up", yet the box goes away, because it belongs to station mode.
    EXPECT_FALSE(st->status_box->isVisible());
}

TEST_F(network_ui, names_and_addresses_from_the_data_center_show_as_typed) {
    for (const char* text :
         {"<b>x</b>", "<img src=x>", "<a href=x>y</a>", "&amp;", "<font color=red>r</font>"}) {
        SCOPED_TRACE(text);
        const std::string t = text;
        feed_text(MSG_KV_QUERY, "AP_SSID=" + t + "\nSTA_SSID=" + t + "\nAPIP=" + t +
                                    "\nDOMAIN=" + t + "\nETH_IP=" + t + "\n");
        const QString shown = QString::fromUtf8(text);
        const std::pair<const QLabel*, QString> rows[] = {
            {st->ap_ssid, shown},
            {st->sta_ssid, shown},
            {st->ap_ip, "IP: " + shown},
            {st->ap_url, "URL: http://" + shown + "/"},
            {st->wired[0], shown}};
        for (const auto& [label, expected] : rows) {
            EXPECT_EQ(label->text(), expected);
            // text() returns the string as it was set, even when the label draws it as rich text.
            // With Qt's default AutoText "<b>x</b>" would pass the check above and still appear as
            // a bold x, so the format has to be checked as well.
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << expected.toStdString();
        }
    }
}

TEST_F(network_ui, address_fields_take_only_ipv4_addresses) {
    struct row {
        const char* typed;
        const char* shown;
    };
    const row rows[] = {
        {"198.51.100.300", "0.0.0.0"}, {"198.51.100.2", "198.51.100.2"}, {"", "198.51.100.2"},
        {"1.2.3", "198.51.100.2"},        {"abc", "198.51.100.2"},      {"192.0.2.1", "192.0.2.1"}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.typed);
        edit(st->wired[0], r.typed);
        EXPECT_EQ(st->wired[0]->text().toStdString(), r.shown);
    }
}

TEST_F(network_ui, wired_dhcp_zeroes_and_greys_the_addresses_and_ok_sends_them) {
    edit(st->wired[0], "198.51.100.2");
    tap(st->wired_dhcp);
    for (QLabel* f : st->wired) {
        EXPECT_EQ(f->text(), "0.0.0.0");
        EXPECT_FALSE(sys_field_enabled(f));
    }
    // A greyed field takes no tap.
    tap(st->wired[1]);
    EXPECT_FALSE(text_entry_active());
    const QImage shot = window->grab().toImage();
    EXPECT_EQ(shot.pixelColor(in_window(st->wired[1], {4, 4})), rgb565(COLOR_GREY));
    tap(st->wired_ok);
    const std::vector<std::string> c = texts(MSG_KV_COMMAND);
    ASSERT_EQ(c.size(), 1u);
    // With DHCP on the four addresses are still sent, as zeroes.
    EXPECT_EQ(c[0],
              "ETH_DHCP=on\nETH_IP=0.0.0.0\nETH_NETMASK=0.0.0.0\nETH_GATEWAY=0.0.0.0\n"
              "ETH_DNS=0.0.0.0\n");
    // Unchecked again: editable.
    tap(st->wired_dhcp);
    EXPECT_TRUE(sys_field_enabled(st->wired[0]));
}

TEST_F(network_ui, access_point_key_is_typed_masked_and_needs_eight_characters) {
    edit(st->ap_ssid, "Stage");
    tap(st->ap_key);
    ASSERT_TRUE(text_entry_active());
    EXPECT_EQ(text_entry_editor()->echoMode(), QLineEdit::Password);
    // Seven characters are one short of the minimum. The field accepts them and shows seven stars;
    // the length is judged when OK is pressed.
    type("1234567");
    EXPECT_EQ(st->ap_key->text(), "*******");
    tap(st->ap_ok);
    EXPECT_TRUE(texts(MSG_KV_COMMAND).empty());
    QLabel* notice = nullptr;
    for (QLabel* l : ui_screen()->findChildren<QLabel*>())
        if (l->text() == "Password must be at least 8 characters!") notice = l;
    ASSERT_NE(notice, nullptr);
    // Qt keeps mouse events away from a widget with this attribute and from its children, so it is
    // enough that the label or its parent has it. Without it the notice would catch taps meant for
    // the page under it.
    EXPECT_TRUE(notice->testAttribute(Qt::WA_TransparentForMouseEvents) ||
                notice->parentWidget()->testAttribute(Qt::WA_TransparentForMouseEvents));

    edit(st->ap_key, "12345678");
    EXPECT_EQ(st->ap_key->text(), "********");
    tap(st->ap_ok);
    const std::vector<std::string> c = texts(MSG_KV_COMMAND);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0], "WIFI_MODE=ap\nAP_SSID=Stage\nAP_KEY=12345678\n");
}

TEST_F(network_ui, the_saved_reply_shows_a_green_notice_that_goes_after_two_seconds) {
    // A reply that repeats a setting and has no RESULT line counts as saved.
    feed_text(MSG_KV_COMMAND, "ETH_DHCP=on\n");
    auto find = [] {
        for (QLabel* l : ui_screen()->findChildren<QLabel*>())
            if (l->text() == "Configuration saved!\nTake effect after reboot!") return l;
        return static_cast<QLabel*>(nullptr);
    };
    ASSERT_NE(find(), nullptr);
    EXPECT_TRUE(find()->styleSheet().contains(rgb565(COLOR_OK).name()));
    run(NETWORK_NOTICE_MS + 100);
    // Hidden labels are found as well, so hiding the notice is not enough: the label must be gone
    // or have lost its text.
    EXPECT_EQ(find(), nullptr);
}

TEST_F(network_ui, a_refused_save_shows_the_answer_in_red_and_never_saved) {
    const auto notices = [] {
        std::vector<const QLabel*> out;
        // The prefix matches both the "saved" and the "not saved" text, so a count of one rules
        // out that both are up together.
        for (const QLabel* l : ui_screen()->findChildren<QLabel*>())
            if (l->text().startsWith("Configuration")) out.push_back(l);
        return out;
    };
    struct row {
        const char* reply;
        const char* shown;
        QColor color;
    };
    // A RESULT other than OK means refused, even when the reply also repeats a setting. The answer
    // is quoted as it came, markup included.
    const row rows[] = {
        {"ETH_DHCP=on\nRESULT=FAIL\n", "Configuration not saved!\nThe data center answered: FAIL",
         rgb565(COLOR_ERROR)},
        {"RESULT=<b>busy</b>\n", "Configuration not saved!\nThe data center answered: <b>busy</b>",
         rgb565(COLOR_ERROR)},
        {"ETH_DHCP=on\nRESULT=OK\n", "Configuration saved!\nTake effect after reboot!",
         rgb565(COLOR_OK)},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.reply);
        feed_text(MSG_KV_COMMAND, r.reply);
        const std::vector<const QLabel*> shown = notices();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0]->text(), QString::fromUtf8(r.shown));
        EXPECT_EQ(shown[0]->textFormat(), Qt::PlainText);
        EXPECT_TRUE(shown[0]->styleSheet().contains(r.color.name()));
        // The notice has to run out here, or it would be counted along with the next row's.
        run(NETWORK_NOTICE_MS + 100);
        EXPECT_TRUE(notices().empty());
    }
}

TEST_F(network_ui, wifi_list_refresh_choose_and_join) {
    feed_text(MSG_KV_QUERY, "WIFI_MODE=sta\n");
    tap(st->status_box);
    ASSERT_TRUE(st->list_overlay->isVisible());
    // Emptied so that the count below holds what the refresh button sends and nothing from opening
    // the list.
    link.sent.clear();
    tap(st->list_refresh);
    EXPECT_EQ(link.of_type(MSG_WIFI_LIST).size(), 1u);
    // Nothing chosen: "OK" sends nothing and closes.
    tap(st->list_confirm);
    EXPECT_FALSE(st->list_overlay->isVisible());
    EXPECT_TRUE(texts(MSG_KV_COMMAND).empty());

    tap(st->status_box);
    // The payload is a count byte and then the names, each ended by a zero byte: 3, then "Aa",
    // "Bb" and "Cc".
    feed(MSG_WIFI_LIST, {3, 'A', 'a', 0, 'B', 'b', 0, 'C', 'c', 0});
    ASSERT_EQ(st->list_entries.size(), 3u);
    tap(st->list_entries[0]);
    tap(st->list_entries[2]);
    EXPECT_FALSE(st->list_entries[0]->isChecked());
    EXPECT_TRUE(st->list_entries[2]->isChecked());
    tap(st->list_key);
    EXPECT_EQ(text_entry_editor()->echoMode(), QLineEdit::Password);
    // The space counts as a character and is sent as typed. Five characters pass here, while the
    // access point key needs eight.
    type("pa ss");
    EXPECT_EQ(st->list_key->text(), "*****");
    tap(st->list_confirm);
    EXPECT_FALSE(st->list_overlay->isVisible());
    EXPECT_EQ(st->sta_ssid->text(), "Cc");
    const std::vector<std::string> c = texts(MSG_KV_COMMAND);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0], "WIFI_MODE=sta\nSTA_SSID=Cc\nSTA_KEY=pa ss\n");

    // Cancel and a tap on the dimmed background close it too.
    tap(st->status_box);
    tap(st->list_cancel);
    EXPECT_FALSE(st->list_overlay->isVisible());
    tap(st->status_box);
    tap(st->list_overlay, {5, 5});
    EXPECT_FALSE(st->list_overlay->isVisible());
}

TEST_F(network_ui, name_and_key_are_typed_only_as_long_as_the_command_can_carry) {
    // The access point: the fixed text leaves 219 bytes for name and key together.
    edit(st->ap_ssid, std::string(200, 'n').c_str());
    EXPECT_EQ(st->ap_ssid->text().size(), 200);
    edit(st->ap_key, std::string(30, 'k').c_str());
    EXPECT_EQ(st->ap_key->text(), QString(19, '*'));
    tap(st->ap_ok);
    std::vector<std::string> c = texts(MSG_KV_COMMAND);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0], "WIFI_MODE=ap\nAP_SSID=" + std::string(200, 'n') +
                        "\nAP_KEY=" + std::string(19, 'k') + "\n");
    EXPECT_EQ(c[0].size(), static_cast<size_t>(KV_COMMAND_LIMIT));
}

TEST_F(network_ui, a_listed_network_too_long_for_its_key_is_refused_with_a_notice) {
    const auto notice_shown = [] {
        for (const QLabel* l : ui_screen()->findChildren<QLabel*>())
            if (l->text() == "Name and password are too long to send!")
                return l->styleSheet().contains(rgb565(COLOR_ERROR).name());
        return false;
    };
    feed_text(MSG_KV_QUERY, "WIFI_MODE=sta\nSTA_SSID=Home\n");
    tap(st->status_box);
    bytes list = {1};
    list.insert(list.end(), 200, 'w');
    list.push_back(0);
    feed(MSG_WIFI_LIST, list);
    ASSERT_EQ(st->list_entries.size(), 1u);
    // The key typed before the choice: name and key do not fit, the page says so.
    edit(st->list_key, std::string(20, 'p').c_str());
    EXPECT_EQ(st->list_key->text(), QString(20, '*'));
    tap(st->list_entries[0]);
    tap(st->list_confirm);
    EXPECT_TRUE(texts(MSG_KV_COMMAND).empty());
    EXPECT_TRUE(notice_shown());
    // A refused choice leaves the old network name in place.
    EXPECT_EQ(st->sta_ssid->text(), "Home");
    // With the network chosen first the key stops where the command is full.
    run(NETWORK_NOTICE_MS + 100);
    tap(st->status_box);
    edit(st->list_key, std::string(20, 'p').c_str());
    // 249 - 33 - 200 leaves 16 characters. The earlier choice of the long name still holds; the
    // entry is not tapped again.
    EXPECT_EQ(st->list_key->text(), QString(16, '*'));
    tap(st->list_confirm);
    const std::vector<std::string> c = texts(MSG_KV_COMMAND);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].size(), static_cast<size_t>(KV_COMMAND_LIMIT));
    EXPECT_EQ(st->sta_ssid->text(), QString(200, 'w'));
    EXPECT_FALSE(notice_shown());
}

TEST_F(network_ui, a_network_name_with_a_line_break_is_never_sent) {
    feed_text(MSG_KV_QUERY, "WIFI_MODE=sta\n");
    tap(st->status_box);
    // The name is "X", a line break and "AP_KEY=1". Line breaks separate the settings in a
    // command, so sending it would add a setting that nobody entered.
    feed(MSG_WIFI_LIST, {1, 'X', '\n', 'A', 'P', '_', 'K', 'E', 'Y', '=', '1', 0});
    ASSERT_EQ(st->list_entries.size(), 1u);
    tap(st->list_entries[0]);
    tap(st->list_confirm);
    EXPECT_TRUE(texts(MSG_KV_COMMAND).empty());
}

TEST_F(network_ui, station_ok_sends_the_station_addresses) {
    // DHCP is fed as off so that the station addresses can be edited. This OK sends the mode and
    // the addresses but no name or key, and the DNS field keeps its start value.
    feed_text(MSG_KV_QUERY, "WIFI_MODE=sta\nWIFI_DHCP=off\n");
    edit(st->sta[0], "198.51.100.9");
    reveal(st->sta_ok);
    tap(st->sta_ok);
    const std::vector<std::string> c = texts(MSG_KV_COMMAND);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0],
              "WIFI_MODE=sta\nWIFI_DHCP=off\nWIFI_IP=198.51.100.9\nWIFI_NETMASK=0.0.0.0\n"
              "WIFI_GATEWAY=0.0.0.0\nWIFI_DNS=8.8.8.8\n");
    // The radios: AP pressed switches back, nothing is sent.
    reveal(st->ap);
    tap(st->ap);
    EXPECT_TRUE(st->ap->isChecked());
    EXPECT_FALSE(st->station->isChecked());
    // The command from above is still in the list, so a count of one means the radio added none.
    EXPECT_EQ(texts(MSG_KV_COMMAND).size(), 1u);
}

}  // namespace
