// The show-control options: "-osc PORT", "-osc-bind ADDR", "-osc-allow LIST" and section
// [osc] of nativecfg.ini, which the command line overrides.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "osc/osc_server.h"
#include "options_fixture.h"
#include "platform/settings.h"

namespace {

// Hands the base class a file name of its own; the base adds the process id, so test processes
// running side by side do not share a settings file.
class osc_options : public options_test {
  protected:
    osc_options() : options_test("osc_options") {}
};

TEST_F(osc_options, off_by_default_and_on_loopback_with_a_port) {
    EXPECT_EQ(parse({}), -1);
    // Port 0 stands for switched off. SetUp has deleted the settings file, so this is the built-in
    // default.
    EXPECT_EQ(osc_settings_get().port, 0);
    EXPECT_EQ(parse({"-osc", "9000"}), -1);
    EXPECT_EQ(osc_settings_get().port, 9000);
    EXPECT_EQ(osc_settings_get().bind, "127.0.0.1");
    EXPECT_TRUE(osc_settings_get().allow.empty());
}

TEST_F(osc_options, bad_values_and_an_open_interface_without_allow_list_end_the_start) {
    struct {
        std::vector<const char*> args;
        const char* said;
    } rows[] = {
        {{"-osc"}, "1..65535"},
        {{"-osc", "0"}, "1..65535"},
        {{"-osc", "nine"}, "1..65535"},
        {{"-osc", "9000", "-osc-bind", "any"}, "IPv4"},
        {{"-osc", "9000", "-osc-allow", "192.0.2.1;rm"}, "IPv4"},
        {{"-osc", "9000", "-osc-bind", "0.0.0.0"}, "allow-list"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.said);
        // The reset also puts the settings path back, so the path has to be set again after it,
        // not before.
        core_state_reset();
        settings_set_path(ini);
        EXPECT_EQ(parse(r.args), 1);
        EXPECT_NE(output.find(r.said), std::string::npos) << output;
    }
    core_state_reset();
    settings_set_path(ini);
    // The same open interface as in the last row is accepted once an allow-list comes with it.
    EXPECT_EQ(parse({"-osc", "9000", "-osc-bind", "0.0.0.0", "-osc-allow", "192.0.2.5"}), -1);
    // Addresses in the list are held with the first part in the highest byte: C0, 00, 02 and 05
    // are 192, 0, 2 and 5.
    EXPECT_EQ(osc_settings_get().allow, std::vector<uint32_t>{0xC0000205});
}

TEST_F(osc_options, the_settings_file_starts_it_and_the_command_line_wins) {
    std::ofstream(ini) << "[app]\nLANG=en\n[osc]\nPORT=9100\nBIND=192.0.2.1\nALLOW=192.0.2.9\n";
    EXPECT_EQ(parse({}), -1);
    EXPECT_EQ(osc_settings_get().port, 9100);
    EXPECT_EQ(osc_settings_get().bind, "192.0.2.1");
    EXPECT_EQ(osc_settings_get().allow, std::vector<uint32_t>{0xC0000209});
    // Clears what the first parse stored but leaves the file in place, so the second parse meets
    // the same file with options on top.
    core_state_reset();
    settings_set_path(ini);
    EXPECT_EQ(parse({"-osc", "9200", "-osc-bind", "127.0.0.1"}), -1);
    EXPECT_EQ(osc_settings_get().port, 9200);
    EXPECT_EQ(osc_settings_get().bind, "127.0.0.1");
}

TEST_F(osc_options, the_help_lines_name_every_option) {
    std::string help;
    for (const cmdline_option& o : cmdline_options())
        help += std::string(o.name) + " " + (o.value ? o.value : "") + "\n";
    for (const char* option : {"-osc PORT", "-osc-bind ADDR", "-osc-allow LIST"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
}

}  // namespace
