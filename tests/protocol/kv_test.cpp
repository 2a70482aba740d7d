/*
 * Checks parsing, lookup, building and masking of key=value line texts. Parse rows go through a
 * reader into a list that is compared whole, so a missing, extra or misplaced pair fails. Builder
 * rows hold texts produced while the table is initialised, before a test body runs, next to the
 * exact bytes wanted or an empty optional for a refusal. Lookup tests share one reader between
 * stepping and searching, to show that a search leaves the stepping position alone.
 */
#include "protocol/kv.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using kv_list = std::vector<std::pair<std::string, std::string>>;

// Copies the pairs into strings, because p is reused for the next one. The guard ends the loop
// after 100 pairs, so a reader that never reports the end makes a comparison fail instead of
// hanging the run.
kv_list read_all(const std::string& text) {
    // The length goes in beside the pointer, so the row with a zero byte hands over all 7 bytes
    // and the stop at the zero is the reader's own.
    kv_reader r = kv_begin(text.data(), text.size());
    kv_list out;
    kv_pair p;
    for (int guard = 0; guard < 100 && kv_next(r, p); ++guard)
        out.emplace_back(p.key, p.value);
    return out;
}

struct parse_case {
    const char* name;
    std::string text;
    kv_list expected;
};

// These two lie on either side of the size limit: 63 bytes fit, 64 do not. They must stay above
// parse_cases, since globals in one file are initialised in order of definition.
const std::string long63(63, 'v');
const std::string long64(64, 'v');

const parse_case parse_cases[] = {
    {"plain_lines_in_order", "A=1\nB=2\n", {{"A", "1"}, {"B", "2"}}},
    {"last_line_without_newline", "A=1\nB=2", {{"A", "1"}, {"B", "2"}}},
    {"spaces_around_key_and_value_dropped", "  KEY  =  some value  \n", {{"KEY", "some value"}}},
    {"carriage_return_ends_value", "A=1\r\nB=2 \rjunk\n", {{"A", "1"}, {"B", "2"}}},
    {"line_without_equals_skipped", "garbage\nA=1\n", {{"A", "1"}}},
    {"empty_key_skipped", "=x\n  =y\nA=1", {{"A", "1"}}},
    {"empty_value_is_empty_text", "DOMAIN=\nA=", {{"DOMAIN", ""}, {"A", ""}}},
    {"first_equals_splits", "PWD=a=b\n", {{"PWD", "a=b"}}},
    {"value_of_63_bytes_fits", "A=" + long63, {{"A", long63}}},
    {"value_of_64_bytes_skipped", "A=" + long64 + "\nB=1", {{"B", "1"}}},
    {"key_of_64_bytes_skipped", long64 + "=1\nB=1", {{"B", "1"}}},
    {"empty_lines_skipped", "\n\nA=1\n\n", {{"A", "1"}}},
    {"text_ends_at_zero_byte", std::string("A=1\0B=2", 7), {{"A", "1"}}},
};

class kv_parse : public ::testing::TestWithParam<parse_case> {};

TEST_P(kv_parse, yields_the_well_formed_pairs_in_order) {
    EXPECT_EQ(read_all(GetParam().text), GetParam().expected);
}

// The row name becomes part of the test name, so it must be unique within the table and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(rules, kv_parse, ::testing::ValuesIn(parse_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(kv_find, looks_up_from_the_start_and_leaves_the_position) {
    const std::string text = "CMD=CHGPWD\nRESULT=OK\nX=1";
    kv_reader r = kv_begin(text.data(), text.size());
    kv_pair p;
    ASSERT_TRUE(kv_next(r, p));
    ASSERT_TRUE(kv_next(r, p));
    EXPECT_STREQ(p.key, "RESULT");
    // Two pairs have been read, so CMD lies behind the position; finding it means searching from
    // the start, and X must still come next.
    const size_t pos = r.pos;
    EXPECT_EQ(kv_find(r, "CMD"), "CHGPWD");
    EXPECT_EQ(r.pos, pos);
    ASSERT_TRUE(kv_next(r, p));
    EXPECT_STREQ(p.key, "X");
}

TEST(kv_find, key_limits_and_missing_keys) {
    const std::string key31(31, 'K');
    const std::string key32(32, 'K');
    const std::string text = key31 + "=a\n" + key32 + "=b\nEMPTY=\n";
    kv_reader r = kv_begin(text.data(), text.size());
    EXPECT_EQ(kv_find(r, key31), "a");
    // The text does hold this key with the value b, so the empty result comes from the 32-byte
    // length, not from a missing line.
    EXPECT_EQ(kv_find(r, key32), std::nullopt);
    // An empty value is a found value: the result holds an empty text, unlike the nullopt of a
    // missing key.
    EXPECT_EQ(kv_find(r, "EMPTY"), "");
    EXPECT_EQ(kv_find(r, "NONE"), std::nullopt);
    EXPECT_EQ(kv_find(r, ""), std::nullopt);
}

struct text_case {
    const char* name;
    std::optional<std::string> built;
    std::optional<std::string> expected;
};

const kv_address wired = {true, "0.0.0.0", "0.0.0.0", "0.0.0.0", "0.0.0.0"};
const kv_address station = {false, "192.0.2.2", "255.255.255.0", "192.0.2.1", "8.8.8.8"};

const text_case text_cases[] = {
    {"device_name", kv_device_name_text("Stage left"), "DEVNAME=Stage left"},
    {"device_name_empty", kv_device_name_text(""), "DEVNAME="},
    {"wired_dhcp_on", kv_wired_text(wired),
     "ETH_DHCP=on\nETH_IP=0.0.0.0\nETH_NETMASK=0.0.0.0\nETH_GATEWAY=0.0.0.0\nETH_DNS=0.0.0.0\n"},
    {"access_point", kv_access_point_text("Mixer", "12345678"),
     "WIFI_MODE=ap\nAP_SSID=Mixer\nAP_KEY=12345678\n"},
    {"station_address", kv_station_address_text(station),
     "WIFI_MODE=sta\nWIFI_DHCP=off\nWIFI_IP=192.0.2.2\nWIFI_NETMASK=255.255.255.0\n"
     "WIFI_GATEWAY=192.0.2.1\nWIFI_DNS=8.8.8.8\n"},
    {"station_join", kv_station_join_text("Home", "secret99"),
     "WIFI_MODE=sta\nSTA_SSID=Home\nSTA_KEY=secret99\n"},
    {"password_change", kv_password_text("old", "new"), "CMD=CHGPWD\nPWD=old\nNEWPWD=new"},
    {"lock", kv_lock_text("1234", true), "CMD=CHGLOCK\nPWD=1234\nLOCK=ON"},
    {"unlock", kv_lock_text("1234", false), "CMD=CHGLOCK\nPWD=1234\nLOCK=OFF"},
    // A typed value must not end its line and smuggle in another key.
    {"name_with_newline_refused", kv_device_name_text("x\nCMD=RESET"), std::nullopt},
    {"ssid_with_carriage_return_refused", kv_access_point_text("a\rb", "12345678"), std::nullopt},
    {"key_with_newline_refused", kv_station_join_text("Home", "pw\nWIFI_MODE=ap"), std::nullopt},
    {"password_with_zero_byte_refused", kv_password_text(std::string_view("a\0b", 3), "n"),
     std::nullopt},
    {"address_with_newline_refused", kv_wired_text({false, "1.2.3.4\nETH_DHCP=on", "", "", ""}),
     std::nullopt},
    {"equals_inside_a_value_is_kept", kv_lock_text("a=b", true), "CMD=CHGLOCK\nPWD=a=b\nLOCK=ON"},
};

class kv_text : public ::testing::TestWithParam<text_case> {};

TEST_P(kv_text, is_built_byte_for_byte) {
    EXPECT_EQ(GetParam().built, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(commands, kv_text, ::testing::ValuesIn(text_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(kv_mask_secrets, masks_password_values_only) {
    std::string t = "CMD=CHGPWD\nPWD=old1\nNEWPWD=new22\nWIFI_MODE=ap\nAP_KEY=k\nSTA_KEY=\n";
    // The result counts masked bytes: 4 for old1, 5 for new22, 1 for k and 0 for the empty STA_KEY
    // make 10. One star replaces one byte, so the text keeps its length.
    EXPECT_EQ(kv_mask_secrets(t.data(), t.size()), 10u);
    EXPECT_EQ(t, "CMD=CHGPWD\nPWD=****\nNEWPWD=*****\nWIFI_MODE=ap\nAP_KEY=*\nSTA_KEY=\n");
    // PWD stands here as a value, not a key, so nothing is masked.
    std::string plain = "DEVNAME=PWD\nAP_SSID=x";
    EXPECT_EQ(kv_mask_secrets(plain.data(), plain.size()), 0u);
}

}  // namespace
