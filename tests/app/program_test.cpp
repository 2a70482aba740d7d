// Runs the real program offscreen and checks its exit status and the lines it prints.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/child_process.h"

namespace {

const std::string PROGRAM = std::string(QX_BINARY_DIR) + "/qxr90";

struct cli_case {
    const char* name;
    std::vector<std::string> args;
    int exit_status;
    // Pieces of the output; other text may stand between them.
    std::vector<std::string> lines;  // must appear in this order
    // Texts that must appear nowhere in the output.
    std::vector<std::string> absent;
};

std::string temp_dir() {
    // mkdtemp writes the chosen name over the X characters, so this has to be a writable array and
    // not a pointer to a literal. If no directory can be made, /tmp itself is used.
    char tmpl[] = "/tmp/qxr90-cli-XXXXXX";
    const char* d = mkdtemp(tmpl);
    return d ? d : "/tmp";
}

// The program looks for mixers by broadcasting on every adapter, so each run gets a network
// namespace of its own with only loopback up: nothing it sends can leave this machine.
bool own_namespace_possible() {
    // Static, so the trial command runs once per test process and later calls reuse its answer.
    static const bool possible = std::system("unshare -n true >/dev/null 2>&1") == 0;
    return possible;
}

child_result run_isolated(const std::vector<std::string>& args,
                          const std::vector<std::pair<std::string, std::string>>& env,
                          const std::string& dir = "") {
    // With sh -c, the first word after the script becomes $0 and the others become "$@". PROGRAM
    // is therefore the command and args are its arguments, with no quoting needed. The exec
    // replaces the shell, so the exit status seen is that of the program. A failing ip command is
    // ignored.
    std::vector<std::string> wrapped = {
        "-n", "sh", "-c", "ip link set lo up 2>/dev/null; exec \"$0\" \"$@\"", PROGRAM};
    wrapped.insert(wrapped.end(), args.begin(), args.end());
    return run_child("/usr/bin/unshare", wrapped, env, 30000, dir);
}

// Every test here runs the program, so each skips where no namespace can be made.
class isolated_program : public ::testing::Test {
  protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, so the tests need no check of their
        // own.
        if (!own_namespace_possible())
            GTEST_SKIP() << "the program broadcasts: runs only where the test can make a network "
                            "namespace";
    }
};
using program_window = isolated_program;
using program_preset = isolated_program;

// Runs offscreen with dir as the temporary directory, so files from different runs stay apart.
// With no snapshot path given, the picture goes to shot.png in dir.
child_result run_program(const std::vector<std::string>& args, const std::string& dir,
                         const std::string& snapshot = "") {
    return run_isolated(args,
                        {{"QT_QPA_PLATFORM", "offscreen"},
                         {"TMPDIR", dir},
                         {"LANG", "C"},
                         {"QXR90_SNAPSHOT", snapshot.empty() ? dir + "/shot.png" : snapshot},
                         {"QXR90_SNAPSHOT_MS", "400"}},
                        dir);
}

// This line ends in a carriage return and a newline, unlike the two below; the search is exact, so
// the difference matters.
const std::string LOCAL = "local device: false\r\n";
const std::string PARSING = "parsing cmdline...\n";
const std::string FINISHED = "parse cmdline finished!\n";

// Status 1 rows must list the complaint as their last line, because the test compares it with the
// end of the output. The -mkdef row shows that this option acts before the parsing starts: the
// unknown word after it draws no complaint.
const cli_case cases[] = {
    {"NoOptions", {}, 0, {LOCAL, PARSING, FINISHED}, {"unknow"}},
    {"SentDumpOnReceivedDumpOff", {"-ps", "1", "-pr", "0"}, 0, {LOCAL, PARSING, FINISHED}, {}},
    {"NoGlobalBar", {"-gbar", "0"}, 0, {PARSING, FINISHED}, {}},
    {"ValueOptionGivenLast", {"-log6951"}, 0, {PARSING, FINISHED}, {}},
    {"PlainWordsAreSkipped", {"word", "-ps", "x"}, 0, {PARSING, FINISHED}, {}},
    {"UnknownOption", {"-foo"}, 1, {LOCAL, PARSING, "unknow parameter '-foo'!\n"}, {FINISHED}},
    {"UnknownAfterKnown", {"-ps", "1", "-x"}, 1, {"unknow parameter '-x'!\n"}, {FINISHED}},
    {"MakeDefaultsWinsOverUnknown", {"-mkdef", "-foo"}, 0, {}, {PARSING, "unknow"}},
    {"OptionsAreCaseSensitive", {"-PS", "1"}, 1, {"unknow parameter '-PS'!\n"}, {}},
    {"Help",
     {"--help"},
     0,
     {"Usage: qxr90 [options]\n", "  -ip A.B.C.D", "  --version"},
     {PARSING, LOCAL}},
    {"Version", {"-ps", "1", "--version"}, 0, {"qxr90 v1.0."}, {PARSING, "Usage"}},
    {"AddressRefused",
     {"-ip", "300.1.1.1"},
     1,
     {PARSING,
      "invalid address '300.1.1.1' for -ip: give a device's IPv4 address, like 192.0.2.20\n"},
     {FINISHED}},
    {"AddressConnectsWithoutTheList", {"-ip", "127.0.0.1"}, 0, {PARSING, FINISHED}, {"discover "}},
    {"QuietWithoutDebug", {}, 0, {FINISHED}, {"[hook]"}},
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second Test base
// beside the one from isolated_program.
class program_cli : public isolated_program, public ::testing::WithParamInterface<cli_case> {};

TEST_P(program_cli, exits_and_prints_as_expected) {
    const cli_case& c = GetParam();
    std::string dir = temp_dir();
    child_result r = run_program(c.args, dir);
    EXPECT_EQ(r.exit_status, c.exit_status) << r.out;
    size_t pos = 0;
    for (const std::string& line : c.lines) {
        size_t at = r.out.find(line, pos);
        ASSERT_NE(at, std::string::npos) << "missing '" << line << "' in:\n" << r.out;
        // The next search starts behind this hit, which is what enforces the order and lets a
        // repeated line match only once.
        pos = at + line.size();
    }
    for (const std::string& text : c.absent)
        EXPECT_EQ(r.out.find(text), std::string::npos) << r.out;
    if (c.exit_status == 1) {
        // Nothing is printed after the complaint: the process ends there.
        const std::string& last = c.lines.back();
        // Without this check, a shorter output would make the subtraction below wrap round and
        // substr throw.
        ASSERT_GE(r.out.size(), last.size());
        EXPECT_EQ(r.out.substr(r.out.size() - last.size()), last);
    }
}

INSTANTIATE_TEST_SUITE_P(cases, program_cli, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The window comes up on screens of several sizes, the status timer runs, and a snapshot is
// taken before the window closes with status 0: 1280 x 800 where the screen holds it,
// maximised on a smaller screen.
TEST_F(program_window, shows_by_screen_size_and_closes_with_status_0) {
    // The first two screens can hold 1280 x 800 and the window keeps that size; on the third it
    // fills the 1024 x 600 screen.
    struct row {
        int screen_w, screen_h, window_w, window_h;
    } rows[] = {{1920, 1080, 1280, 800}, {1280, 800, 1280, 800}, {1024, 600, 1024, 600}};
    for (const row& r : rows) {
        std::string dir = temp_dir();
        std::string config = dir + "/screen.json";
        // Describes one screen for Qt's offscreen platform. The temporary stream closes at the end
        // of the statement, so the file is whole before the program reads it.
        std::ofstream(config) << "{\"screens\":[{\"name\":\"s\",\"x\":0,\"y\":0,\"width\":"
                              << r.screen_w << ",\"height\":" << r.screen_h
                              << ",\"logicalDpi\":96,\"logicalBpi\":96,\"dpr\":1}]}";
        std::string png = dir + "/window.png";
        child_result res = run_child(PROGRAM, {},
                                     {{"QT_QPA_PLATFORM", "offscreen:configfile=" + config},
                                      {"TMPDIR", dir},
                                      {"QXR90_SNAPSHOT", png},
                                      {"QXR90_SNAPSHOT_MS", "1300"}},
                                     30000);
        ASSERT_EQ(res.exit_status, 0) << res.out;
        std::ifstream in(png, std::ios::binary);
        ASSERT_TRUE(in.good()) << "no snapshot written";
        // A PNG starts with an 8-byte signature, then the length and type of the first chunk, 4
        // bytes each. The width follows at byte 16 and the height at byte 20, so 24 bytes are
        // enough.
        unsigned char header[24] = {};
        in.read(reinterpret_cast<char*>(header), sizeof header);
        ASSERT_EQ(std::string(reinterpret_cast<char*>(header) + 1, 3), "PNG");
        // PNG numbers have the highest byte first: 00 00 05 00 is 5 x 256 = 1280.
        auto be32 = [&](int at) {
            return (header[at] << 24) | (header[at + 1] << 16) | (header[at + 2] << 8) |
                   header[at + 3];
        };
        // A few pixels of difference are allowed.
        EXPECT_NEAR(be32(16), r.window_w, 8) << r.screen_w;
        EXPECT_NEAR(be32(20), r.window_h, 8) << r.screen_h;
    }
}

TEST_F(program_preset, make_defaults_writes_the_preset_file) {
    std::string dir = temp_dir();
    child_result r = run_program({"-mkdef"}, dir);
    ASSERT_EQ(r.exit_status, 0);
    // Opened at its end, so that tellg gives the size: 16 x 8192 = 131072 bytes.
    std::ifstream in(dir + "/preset.bin", std::ios::binary | std::ios::ate);
    ASSERT_TRUE(in.good());
    EXPECT_EQ(static_cast<long>(in.tellg()), 16L * 8192);
}

// The address connected to is written to the settings after its read; a program that ends
// sooner keeps it all the same.
TEST_F(program_window, an_address_given_at_start_is_remembered_when_the_program_ends_at_once) {
    std::string dir = temp_dir();
    // Calls run_isolated directly because run_program fixes the snapshot time at 400; the 50 given
    // here is to end the program early.
    child_result r = run_isolated({"-ip", "127.0.0.1"},
                                  {{"QT_QPA_PLATFORM", "offscreen"},
                                   {"TMPDIR", dir},
                                   {"LANG", "C"},
                                   {"QXR90_SNAPSHOT", dir + "/shot.png"},
                                   {"QXR90_SNAPSHOT_MS", "50"}},
                                  dir);
    ASSERT_EQ(r.exit_status, 0) << r.out;
    std::stringstream text;
    // If the file was not written, text stays empty and the check below fails.
    text << std::ifstream(dir + "/nativecfg.ini").rdbuf();
    EXPECT_NE(text.str().find("LAST_IP=127.0.0.1"), std::string::npos) << text.str();
}

TEST_F(program_window, without_a_display_exits_with_255) {
    // Asks for the X11 platform with a display number on which no server is expected, so the
    // program cannot open a window.
    child_result r = run_isolated({}, {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ":7391"}});
    EXPECT_EQ(r.exit_status, 255);
}

}  // namespace
