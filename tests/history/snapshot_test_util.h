/*
 * Supplies test data and file access for snapshot store tests. The sample document is the same for
 * the same arguments, so a test can build it again and compare it with what was read back. The
 * folder object owns a directory below /tmp; its path feeds the read, write and listing helpers
 * while it lives.
 */
#pragma once
// A snapshot document with something in every part, and a scratch folder for store tests.
#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "history/snapshot_file.h"

namespace snapshot_test {

inline snapshot_doc sample_doc(int64_t time_ms = 1767400000123, const char* cause = "import") {
    snapshot_doc d;
    d.time_ms = time_ms;
    d.device = "Stage left \"R90\"\n";
    d.address = "192.0.2.20";
    d.cause = cause;
    // The sum is cut to 16 bits: with the default time, id 0 holds 51835 and id 1 holds 51872.
    for (int id = 0; id < PARAM_COUNT; ++id)
        d.values[static_cast<size_t>(id)] = static_cast<uint16_t>(id * 37 + time_ms);
    for (int m = 0; m < MODE_COUNT; ++m)
        d.mode_names[static_cast<size_t>(m)] = "模式 " + std::to_string(m + 1);
    d.strip_names[0] = "Kick";
    d.strip_names[5] = "人声 Lead";
    // The explicit length keeps the zero byte, where a plain literal would end at "a".
    d.strip_names[63] = std::string("a\0b", 3);
    return d;
}

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void write_file(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

inline std::set<std::string> names_in(const std::string& dir) {
    std::set<std::string> out;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d))
            if (e->d_name[0] != '.') out.insert(e->d_name);
        ::closedir(d);
    }
    return out;
}

// A fresh folder below the build tree, removed with the object.
class scratch_dir {
  public:
    scratch_dir() {
        char tmpl[] = "/tmp/qx_snapshot_XXXXXX";
        // mkdtemp fills in the name in place; on failure the path stays empty and the destructor
        // removes nothing.
        path_ = ::mkdtemp(tmpl) ? tmpl : "";
    }
    ~scratch_dir() {
        if (!path_.empty()) std::system(("rm -rf '" + path_ + "'").c_str());
    }
    scratch_dir(const scratch_dir&) = delete;
    scratch_dir& operator=(const scratch_dir&) = delete;
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

}  // namespace snapshot_test
