/*
 * Checks that command-line text turns into the right state, printed text and status. The main part
 * is a table of argument lists: each row goes through parse_options between two state resets, so a
 * peer address left by one row cannot pass for the result of the next. A status of -1 means that
 * start-up goes on, 1 that the line was refused, and 0 that the first pass has done all that was
 * asked. The other tests call option_int and early_options directly and switch the debug level.
 */
#include "app/cmdline.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "app/core_reset.h"
#include "core/app_state.h"
#include "core/log.h"

// Reading stops at the first character that does not fit a decimal number, so "12abc" gives 12 and
// "0x10" gives 0. A value outside the int range is held at the nearer end: 99999999999 becomes
// INT_MAX.
TEST(option_int, reads_leading_digits_and_saturates) {
    struct row {
        const char* text;
        int value;
    } rows[] = {
        {"12", 12},
        {"12abc", 12},
        {"abc", 0},
        {"", 0},
        {"-7", -7},
        {"+3", 3},
        {"0x10", 0},
        {"99999999999", INT_MAX},
        {"-99999999999", INT_MIN},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
    };
    for (const row& r : rows)
        EXPECT_EQ(option_int(r.text), r.value) << r.text;
    EXPECT_EQ(option_int(nullptr), 0);
}

// ---- The second pass over a table of command lines ---------------------------------------------

namespace {

struct parse_row {
    const char* name;
    std::vector<std::string> args;
    int status;  // -1: start-up goes on
    // In network byte order, as inet_addr returns it; 0 in the rows that are refused.
    uint32_t start_peer;
    std::string printed;  // a text the pass prints, or empty
};

// GoogleTest finds this function through the namespace of parse_row and prints the name in place
// of the raw bytes.
void PrintTo(const parse_row& r, std::ostream* os) {
    *os << r.name;
}

class parse_rows : public ::testing::TestWithParam<parse_row> {
  protected:
    void SetUp() override { core_state_reset(); }
    void TearDown() override { core_state_reset(); }
    // Runs the pass over "qxr90 args..." and returns what it printed.
    std::string parse(const std::vector<std::string>& args, int* status) {
        std::vector<std::string> words = {"qxr90"};
        words.insert(words.end(), args.begin(), args.end());
        // The pointers lead into the strings of words, so words must be complete by now: a later
        // insert could move the strings and leave the pointers dangling.
        std::vector<char*> argv;
        for (std::string& w : words)
            argv.push_back(w.data());
        ::testing::internal::CaptureStdout();
        *status = parse_options(static_cast<int>(argv.size()), argv.data());
        return ::testing::internal::GetCapturedStdout();
    }
};

TEST_P(parse_rows, sets_the_state_or_refuses_with_a_clear_message) {
    const parse_row& r = GetParam();
    int status = 0;
    const std::string out = parse(r.args, &status);
    EXPECT_EQ(status, r.status) << out;
    EXPECT_EQ(start_peer_get(), r.start_peer);
    if (!r.printed.empty()) {
        EXPECT_NE(out.find(r.printed), std::string::npos) << out;
    }
    // A refused line ends the pass at the complaint.
    if (r.status == 1) {
        EXPECT_EQ(out.find("parse cmdline finished!"), std::string::npos);
    }
}

// The tail of the complaint about -ip. A row puts the quoted value before it and so checks the
// message up to its newline.
const std::string BAD_IP = " for -ip: give a device's IPv4 address, like 192.0.2.20\n";

// The word after -ip is taken as its value even when it looks like an option, hence the complaint
// about '-ps'. The row names become part of the test names, so they must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    cmdline, parse_rows,
    ::testing::Values(
        parse_row{"address",
                  {"-ip", "192.0.2.20"},
                  -1,
                  inet_addr("192.0.2.20"),
                  "parse cmdline finished!"},
        parse_row{"loopback_with_other_options",
                  {"-ps", "1", "-ip", "127.0.0.1", "-gbar", "0"},
                  -1,
                  inet_addr("127.0.0.1"),
                  ""},
        parse_row{
            "part_above_255", {"-ip", "300.1.1.1"}, 1, 0, "invalid address '300.1.1.1'" + BAD_IP},
        parse_row{"missing_value", {"-ip"}, 1, 0, "invalid address ''" + BAD_IP},
        parse_row{"next_option_as_value", {"-ip", "-ps"}, 1, 0, "invalid address '-ps'"},
        parse_row{"host_name", {"-ip", "mixer.local"}, 1, 0, "invalid address 'mixer.local'"},
        parse_row{"no_peer", {"-ip", "0.0.0.0"}, 1, 0, "invalid address '0.0.0.0'"},
        parse_row{"broadcast", {"-ip", "255.255.255.255"}, 1, 0, "invalid address"},
        parse_row{"multicast", {"-ip", "239.1.2.3"}, 1, 0, "invalid address"},
        parse_row{"trailing_text", {"-ip", "192.0.2.1;reboot"}, 1, 0, "invalid address"},
        parse_row{"unknown_option", {"-osc2", "9000"}, 1, 0, "unknow parameter '-osc2'!\n"},
        parse_row{"first_pass_options_are_skipped",
                  {"-wdc", "-ip", "192.0.2.1"},
                  -1,
                  inet_addr("192.0.2.1"),
                  ""}),
    [](const ::testing::TestParamInfo<parse_row>& info) { return std::string(info.param.name); });

TEST(cmdline_debug, the_option_turns_the_debug_level_on_and_off) {
    core_state_reset();
    char prog[] = "qxr90", opt[] = "-debug", one[] = "1", zero[] = "0";
    char* on[] = {prog, opt, one};
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(parse_options(3, on), -1);
    EXPECT_TRUE(log_debug_enabled());
    char* off[] = {prog, opt, zero};
    // The level is still on from the first call, so this shows that 0 really switches it off.
    EXPECT_EQ(parse_options(3, off), -1);
    ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(log_debug_enabled());
    core_state_reset();
}

// --help and --version end the first pass with status 0, before anything else starts; the
// help lists every option of the table with its value.
TEST(cmdline_help, help_and_version_exit_0_and_help_lists_every_option) {
    early_actions none;
    char prog[] = "qxr90", help[] = "--help", version[] = "--version", bad[] = "-foo";
    // The unknown -foo stands first to show that this pass steps over it and still reaches --help.
    char* with_help[] = {prog, bad, help};
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(early_options(3, with_help, none), 0);
    const std::string text = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(text.rfind("Usage: qxr90", 0), 0u) << text;
    for (const cmdline_option& o : cmdline_options()) {
        // The value is null for an option that takes none; then the head is just two spaces and
        // the name.
        std::string head = std::string("  ") + o.name + (o.value ? std::string(" ") + o.value : "");
        EXPECT_NE(text.find(head), std::string::npos) << head << "\n" << text;
    }
    EXPECT_NE(text.find("xvfb-run"), std::string::npos);

    char* with_version[] = {prog, version};
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(early_options(2, with_version, none), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout().rfind("qxr90 v1.0.", 0), 0u);
}

}  // namespace
