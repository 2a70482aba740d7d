#pragma once
// Runs a program of this build as a child process and captures its standard output, with a
// hard time limit so that a hung child never hangs the test. A non-empty cwd is the child's
// working directory (where the program keeps nativecfg.ini).
#include <string>
#include <utility>
#include <vector>

struct child_result {
    int exit_status = -1;  // -1 when killed by the time limit or a signal
    std::string out;
};

child_result run_child(const std::string& program, const std::vector<std::string>& args,
                       const std::vector<std::pair<std::string, std::string>>& env,
                       int time_limit_ms, const std::string& cwd = "");
