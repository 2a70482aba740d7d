// The program's folder in the user's data home, from XDG_DATA_HOME or HOME.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/data_home.h"

namespace {

// Sets (or with nullopt unsets) a variable for one case and puts the old value back.
class env_var {
  public:
    env_var(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~env_var() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

  private:
    const char* name_;
    std::optional<std::string> old_;
};

struct data_home_case {
    std::optional<std::string> xdg, home;
    std::string folder;
};

TEST(data_home, the_data_home_wins_when_absolute_else_home_else_none) {
    const data_home_case cases[] = {
        {"/data/me", "/home/me", "/data/me/qxr90"},
        {std::nullopt, "/home/me", "/home/me/.local/share/qxr90"},
        {"", "/home/me", "/home/me/.local/share/qxr90"},
        {"relative/data", "/home/me", "/home/me/.local/share/qxr90"},
        {std::nullopt, "relative", ""},
        {std::nullopt, std::nullopt, ""},
    };
    for (const data_home_case& c : cases) {
        env_var xdg("XDG_DATA_HOME", c.xdg);
        env_var home("HOME", c.home);
        EXPECT_EQ(data_home_folder(), c.folder)
            << (c.xdg ? *c.xdg : "(unset)") << " " << (c.home ? *c.home : "(unset)");
    }
}

}  // namespace
