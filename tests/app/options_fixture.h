#pragma once
// What the option tests share: a settings file of their own for each test, and parse_options
// run on a command line with what it printed kept.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/cmdline.h"
#include "app/core_reset.h"
#include "platform/settings.h"

class options_test : public ::testing::Test {
  protected:
    explicit options_test(const char* name)
        : ini(::testing::TempDir() + name + "_" + std::to_string(getpid()) + ".ini") {}

    void SetUp() override {
        core_state_reset();
        settings_set_path(ini);
        std::remove(ini.c_str());
    }
    void TearDown() override {
        std::remove(ini.c_str());
        core_state_reset();
    }
    int parse(std::vector<const char*> args) {
        std::vector<char*> argv = {const_cast<char*>("qxr90")};
        for (const char* a : args)
            argv.push_back(const_cast<char*>(a));
        ::testing::internal::CaptureStdout();
        const int status = parse_options(static_cast<int>(argv.size()), argv.data());
        output = ::testing::internal::GetCapturedStdout();
        return status;
    }

    std::string ini;
    std::string output;
};
