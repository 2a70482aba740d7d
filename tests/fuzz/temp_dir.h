#pragma once
// A temporary directory of this fuzzing process, removed at exit.
#include <cstdlib>
#include <filesystem>
#include <string>

inline const std::string& fuzz_temp_dir() {
    // Never destroyed, so that the exit handler can still use it.
    static const std::string* dir = [] {
        auto* pattern = new std::string(
            (std::filesystem::temp_directory_path() / "qxr90-fuzz-XXXXXX").string());
        if (!mkdtemp(pattern->data())) std::abort();
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(fuzz_temp_dir(), ignored);
        });
        return pattern;
    }();
    return *dir;
}
