// The web remote's access rules: PINs (form, hashing, one PIN per mix), what each PIN may
// change, and the lockout after wrong PINs.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "core/clock.h"
#include "platform/settings.h"
#include "protocol/param_table.h"
#include "web/web_access.h"
#include "web/web_server.h"

namespace {

// Gives each test its own empty settings file, so PINs and salt never reach the default file or
// another test.
class web_access_test : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure here skips the test body, which would otherwise run with the settings
        // path unchanged.
        ASSERT_TRUE(dir.isValid());
        ini = dir.filePath("nativecfg.ini").toStdString();
        settings_set_path(ini);
    }
    // The path is shared by the whole process, so it must go back before dir is destroyed and its
    // directory removed.
    void TearDown() override { settings_set_path(SETTINGS_FILE_DEFAULT); }

    // Reads the file from disk rather than through settings_get, to see what was really written.
    std::string file_text() const {
        std::ifstream in(ini);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    QTemporaryDir dir;
    std::string ini;
};

TEST_F(web_access_test, pins_are_4_to_8_digits_stored_salted_and_hashed_and_name_one_mix) {
    // Lengths 3 and 9 lie just outside the allowed 4 to 8. The others have a fitting length but
    // hold a character that is not a digit.
    for (const char* bad : {"", "123", "123456789", "12a4", " 1234", "12.4", "-123"})
        EXPECT_FALSE(web_pin_valid(bad)) << bad;
    for (const char* good : {"1234", "00000000", "90210"})
        EXPECT_TRUE(web_pin_valid(good)) << good;

    // Slots count from 0, so slot 2 is aux 3 and its settings key is PIN_AUX3.
    ASSERT_TRUE(web_pin_set(2, "4711"));
    ASSERT_TRUE(web_pin_set(WEB_SLOT_ENGINEER, "98765432"));
    // web_pin_check gets nothing but the PIN, so a PIN in two slots could not tell which mix it
    // opens.
    EXPECT_FALSE(web_pin_set(5, "4711")) << "a PIN already naming aux 3's mix";
    EXPECT_FALSE(web_pin_set(1, "12"));
    EXPECT_TRUE(web_pin_is_set(2));
    // The refused PIN must leave slot 5 empty.
    EXPECT_FALSE(web_pin_is_set(5));

    const std::string text = file_text();
    // The file must not contain the PINs as typed.
    EXPECT_EQ(text.find("4711"), std::string::npos) << text;
    EXPECT_EQ(text.find("98765432"), std::string::npos) << text;
    EXPECT_NE(text.find("[web]"), std::string::npos);
    EXPECT_NE(text.find("SALT="), std::string::npos);

    web_grant g = web_pin_check("4711");
    EXPECT_EQ(g.role, WEB_AUX);
    EXPECT_EQ(g.aux, 2);
    EXPECT_EQ(web_pin_check("98765432").role, WEB_ENGINEER);
    EXPECT_EQ(web_pin_check("4712").role, WEB_NONE);
    EXPECT_EQ(web_pin_check("").role, WEB_NONE);

    // Another install's salt: the same PIN gives another hash.
    const std::string first = settings_get("web", "PIN_AUX3");
    // A new directory has no settings file yet, so the next web_pin_set has to make a salt of its
    // own.
    QTemporaryDir other;
    settings_set_path(other.filePath("nativecfg.ini").toStdString());
    ASSERT_TRUE(web_pin_set(2, "4711"));
    EXPECT_NE(settings_get("web", "PIN_AUX3"), first);

    // Cleared, the PIN opens nothing.
    ASSERT_TRUE(web_pin_set(2, ""));
    // An empty string clears a slot when passed to web_pin_set, although web_pin_valid refuses it
    // as a PIN.
    EXPECT_EQ(web_pin_check("4711").role, WEB_NONE);
}

TEST(web_scope, each_pin_kind_may_change_only_its_own_part_of_the_mixer) {
    // The aux index counts from 0, as in the parameter ids, so 2 is aux 3. The engineer has no aux
    // and carries -1.
    const web_grant aux3{WEB_AUX, 2};
    const web_grant engineer{WEB_ENGINEER, -1};
    // A default grant, which must allow nothing at all.
    const web_grant nobody{};
    // One requested change and whether the aux 3 PIN and the engineer PIN may make it.
    struct row {
        const char* what;
        web_change change;
        uint16_t id;
        bool aux3_may, engineer_may;
    };
    // Both the kind of change and the id must fit: aux 3's send is allowed as a level but refused
    // as a mute. The engineer may set faders, levels and mutes but not the sends to an aux, and
    // neither PIN reaches gain, EQ or the lock. Id 5000 checks that a number past the table is
    // refused.
    const row rows[] = {
        {"channel 1 send to aux 3", WEB_LEVEL, param_id(BLOCK_CHANNEL, 0, CH_SEND_AUX + 2), true,
         false},
        {"channel 26 send to aux 3", WEB_LEVEL, param_id(BLOCK_CHANNEL, 25, CH_SEND_AUX + 2), true,
         false},
        {"effect 2 send to aux 3", WEB_LEVEL, param_id(BLOCK_EFFECT, 1, FX_SEND_AUX + 2), true,
         false},
        {"aux 3 level", WEB_LEVEL, param_id(BLOCK_AUX, 2, AUX_FADER), true, true},
        {"aux 3 mute", WEB_MUTE, param_id(BLOCK_AUX, 2, AUX_ON), true, true},
        {"channel 1 send to aux 4", WEB_LEVEL, param_id(BLOCK_CHANNEL, 0, CH_SEND_AUX + 3), false,
         false},
        {"effect 1 send to aux 2", WEB_LEVEL, param_id(BLOCK_EFFECT, 0, FX_SEND_AUX + 1), false,
         false},
        {"aux 4 level", WEB_LEVEL, param_id(BLOCK_AUX, 3, AUX_FADER), false, true},
        {"aux 4 mute", WEB_MUTE, param_id(BLOCK_AUX, 3, AUX_ON), false, true},
        {"channel 1 fader", WEB_LEVEL, param_id(BLOCK_CHANNEL, 0, CH_FADER), false, true},
        {"channel 1 mute", WEB_MUTE, param_id(BLOCK_CHANNEL, 0, CH_ON), false, true},
        {"effect 1 fader", WEB_LEVEL, param_id(BLOCK_EFFECT, 0, FX_FADER), false, true},
        {"main level", WEB_LEVEL, PARAM_MAIN_LEFT_FADER, false, true},
        {"DCA 1 fader", WEB_LEVEL, param_id(BLOCK_DCA, 0, DCA_FADER), false, true},
        {"channel 1 gain", WEB_LEVEL, param_id(BLOCK_CHANNEL, 0, CH_GAIN), false, false},
        {"channel 1 send to aux 3 as a mute", WEB_MUTE, param_id(BLOCK_CHANNEL, 0, CH_SEND_AUX + 2),
         false, false},
        {"aux 3 mute as a level", WEB_LEVEL, param_id(BLOCK_AUX, 2, AUX_ON), false, false},
        {"aux 3 EQ", WEB_LEVEL, param_id(BLOCK_AUX, 2, AUX_BAND_GAIN), false, false},
        {"the lock", WEB_MUTE, PARAM_LOCK_STATE, false, false},
        {"past the table", WEB_LEVEL, 5000, false, false},
    };
    for (const row& r : rows) {
        EXPECT_EQ(web_allows(aux3, r.change, r.id), r.aux3_may) << r.what;
        EXPECT_EQ(web_allows(engineer, r.change, r.id), r.engineer_may) << r.what;
        EXPECT_FALSE(web_allows(nobody, r.change, r.id)) << r.what;
    }
}

TEST(web_lockout_rule, five_wrong_pins_lock_an_address_for_30_s_and_others_go_on) {
    // The lockout is not handed this clock, yet advance() moves its time, so the test needs no
    // real waiting.
    manual_clock clock;
    web_lockout l;
    // Runs one short of WEB_TRIES. failed() returns true on the try that starts the lock, so these
    // must return false.
    for (int k = 1; k < WEB_TRIES; ++k)
        EXPECT_FALSE(l.failed("203.0.113.5")) << k;
    EXPECT_FALSE(l.locked("203.0.113.5"));
    EXPECT_TRUE(l.failed("203.0.113.5"));
    EXPECT_TRUE(l.locked("203.0.113.5"));
    // The count belongs to one address; a neighbour is not locked with it.
    EXPECT_FALSE(l.locked("203.0.113.6"));
    // Checks both sides of the limit: still locked 1 ms before the end, open exactly at
    // WEB_LOCKOUT_MS.
    clock.advance(WEB_LOCKOUT_MS - 1);
    EXPECT_TRUE(l.locked("203.0.113.5"));
    clock.advance(1);
    EXPECT_FALSE(l.locked("203.0.113.5"));
    // A fresh count after the wait; a right PIN clears the count.
    for (int k = 1; k < WEB_TRIES; ++k)
        l.failed("203.0.113.5");
    // Comes one failure short of a lock. If the count were not cleared, the next failure would be
    // the last allowed one and return true.
    l.passed("203.0.113.5");
    EXPECT_FALSE(l.failed("203.0.113.5"));
    EXPECT_FALSE(l.locked("203.0.113.5"));
}

TEST(web_address_of, phones_are_told_the_bound_address_and_port_or_nothing_while_off) {
    // Port 0 means the remote is off, so there is no address to show.
    EXPECT_EQ(web_address({0, "127.0.0.1"}), "");
    EXPECT_EQ(web_address({8080, "127.0.0.1"}), "http://127.0.0.1:8080/");
    EXPECT_EQ(web_address({8080, "192.0.2.10"}), "http://192.0.2.10:8080/");
    // An IPv6 address needs square brackets in a URL, or its colons would run into the one before
    // the port.
    EXPECT_EQ(web_address({8080, "::1"}), "http://[::1]:8080/");
    // Every interface: one of this host's addresses (loopback in a private namespace).
    const std::string any = web_address({8080, "0.0.0.0"});
    EXPECT_EQ(any.rfind("http://", 0), 0u) << any;
    EXPECT_EQ(any.find("0.0.0.0"), std::string::npos) << any;
}

}  // namespace
