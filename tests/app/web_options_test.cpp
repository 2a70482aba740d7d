// The web remote's options: "-web PORT", "-web-bind ADDR" and section [web] of nativecfg.ini,
// which the command line overrides.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/settings.h"
#include "web/web_options.h"
#include "options_fixture.h"

namespace {

class web_options : public options_test {
  protected:
    web_options() : options_test("web_options") {}
};

// A return of -1 lets the start go on and 1 ends it; port 0 stands for no web remote.
TEST_F(web_options, off_by_default_on_loopback_with_a_port_and_bad_values_end_the_start) {
    EXPECT_EQ(parse({}), -1);
    EXPECT_EQ(web_settings_get().port, 0);
    EXPECT_EQ(parse({"-web", "8080"}), -1);
    EXPECT_EQ(web_settings_get().port, 8080);
    EXPECT_EQ(web_settings_get().bind, "127.0.0.1");
    EXPECT_EQ(parse({"-web", "8080", "-web-bind", "0.0.0.0"}), -1);
    EXPECT_EQ(web_settings_get().bind, "0.0.0.0");

    struct {
        std::vector<const char*> args;
        const char* said;
    } rows[] = {
        {{"-web"}, "1..65535"},
        {{"-web", "0"}, "1..65535"},
        {{"-web", "80x"}, "1..65535"},
        {{"-web", "8080", "-web-bind", "stage"}, "IPv4 or IPv6"},
        {{"-web", "8080", "-web-bind"}, "IPv4 or IPv6"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.said);
        // The reset drops the port and address parsed before, so a row cannot pass on leftovers;
        // the settings path is then set again before parsing.
        core_state_reset();
        settings_set_path(ini);
        EXPECT_EQ(parse(r.args), 1);
        EXPECT_NE(output.find(r.said), std::string::npos) << output;
    }
}

TEST_F(web_options, the_settings_file_starts_it_and_the_command_line_wins) {
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // parse reads it.
    std::ofstream(ini) << "[app]\nLANG=en\n[web]\nPORT=8100\nBIND=192.0.2.1\n";
    EXPECT_EQ(parse({}), -1);
    EXPECT_EQ(web_settings_get().port, 8100);
    EXPECT_EQ(web_settings_get().bind, "192.0.2.1");
    core_state_reset();
    settings_set_path(ini);
    EXPECT_EQ(parse({"-web", "8200", "-web-bind", "127.0.0.1"}), -1);
    EXPECT_EQ(web_settings_get().port, 8200);
    EXPECT_EQ(web_settings_get().bind, "127.0.0.1");

    // A bad value in the file is reported and left at its default.
    std::ofstream(ini) << "[web]\nPORT=99999\n";
    core_state_reset();
    settings_set_path(ini);
    // 99999 is above 65535. On the command line such a port returns 1, but from the file the start
    // goes on with -1 and the port stays 0.
    EXPECT_EQ(parse({}), -1);
    EXPECT_EQ(web_settings_get().port, 0);
    EXPECT_NE(output.find("[web]"), std::string::npos) << output;
}

}  // namespace
