/*
 * Reads and writes single keys of an INI-style text file. Nothing is cached: each read or write
 * loads the whole file afresh, so a change made on disk is seen by the next call. Reads go through
 * read_key and writes through write_section_key, which edits the list of lines and hands the whole
 * text to safe_file_write. Both match section and key names without regard to case and use the
 * same line helpers. The one piece of shared state is the path, so settings_set_path must come
 * before the calls that should use another file.
 */
#include "platform/settings.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/safe_file.h"

namespace {

std::string settings_path = SETTINGS_FILE_DEFAULT;
constexpr const char* SECTION = "app";
constexpr const char* KEY_LANG = "LANG";
constexpr const char* KEY_LAST_ADDRESS = "LAST_IP";
constexpr const char* KEY_SCENE_FOLDER = "SCENE_DIR";

std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// A file that cannot be opened gives an empty list, so reads then return "" and a write starts a
// new file. The '\r' is dropped here because the writer ends each line with "\r\n" itself; kept,
// it would double on every save.
std::vector<std::string> read_lines() {
    std::vector<std::string> lines;
    std::ifstream in(settings_path);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Blanks are allowed around and inside the brackets: " [ app ] " gives "app". The size test comes
// first because front() and back() need a non-empty string.
bool is_section(const std::string& line, std::string* name) {
    std::string t = trim(line);
    if (t.size() < 2 || t.front() != '[' || t.back() != ']') return false;
    *name = trim(t.substr(1, t.size() - 2));
    return true;
}

// Key of a "key=value" line, or empty.
std::string key_of(const std::string& line, std::string* value) {
    // The first '=' splits the line, so a value may hold more of them: "A = b=c" gives key "A" and
    // value "b=c". Without any '=' the value is left untouched.
    size_t eq = line.find('=');
    if (eq == std::string::npos) return "";
    if (value) *value = trim(line.substr(eq + 1));
    return trim(line.substr(0, eq));
}

// The first match in file order wins. Keys above the first header belong to the section named "".
std::string read_key(const char* section, const char* key) {
    std::string current;
    for (const std::string& line : read_lines()) {
        std::string name;
        if (is_section(line, &name)) {
            current = name;
            continue;
        }
        std::string value;
        if (strcasecmp(current.c_str(), section) == 0 &&
            strcasecmp(key_of(line, &value).c_str(), key) == 0)
            return value;
    }
    return "";
}

}  // namespace

std::string settings_get(const char* section, const char* key) {
    return read_key(section, key);
}

void settings_set_path(const std::string& path) {
    settings_path = path;
}

// The first variable that is set and not empty decides, even when a later one differs: LC_ALL=C
// with LANG=zh_CN.UTF-8 gives "en", but an empty LC_ALL lets LANG give "zh-cn".
std::string settings_system_lang() {
    const char* vars[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    for (const char* v : vars) {
        const char* s = std::getenv(v);
        if (!s || !*s) continue;
        // Chinese (PRC) only: zh_CN, zh_CN.UTF-8, zh-CN; other Chinese locales read English.
        return (strncasecmp(s, "zh_CN", 5) == 0 || strncasecmp(s, "zh-CN", 5) == 0) ? "zh-cn"
                                                                                    : "en";
    }
    return "en";
}

void settings_get_lang(char* buf, size_t size) {
    if (!buf || size == 0) return;
    std::string value = read_key(SECTION, KEY_LANG);
    if (value.empty()) value = settings_system_lang();
    // A value longer than size - 1 bytes is cut to fit.
    std::snprintf(buf, size, "%s", value.c_str());
}

// Writes one key of a section, keeping every other line of the file.
static int write_section_key(const char* section, const char* key, const char* text) {
    // A line break inside the text would split the entry into two lines and could add a foreign
    // key or header.
    if (!text || std::strpbrk(text, "\r\n")) return -1;
    std::vector<std::string> lines = read_lines();
    std::string current;
    int section_line = -1;
    bool done = false;
    for (size_t i = 0; i < lines.size() && !done; ++i) {
        std::string name;
        if (is_section(lines[i], &name)) {
            current = name;
            if (strcasecmp(name.c_str(), section) == 0) section_line = static_cast<int>(i);
            continue;
        }
        std::string value;
        if (strcasecmp(current.c_str(), section) == 0 &&
            strcasecmp(key_of(lines[i], &value).c_str(), key) == 0) {
            // Every connection stores its address: the same value again is not rewritten.
            if (value == text) return 0;
            // The line is rebuilt from the caller's spelling of the key, so its old letter case
            // and any blanks around '=' are lost.
            lines[i] = std::string(key) + "=" + text;
            done = true;
        }
    }
    if (!done) {
        std::string entry = std::string(key) + "=" + text;
        if (section_line < 0) {
            lines.push_back(std::string("[") + section + "]");
            lines.push_back(entry);
        } else {
            // Directly below the header the entry is sure to be in the right section, with no
            // search for the section's end. If the header occurs more than once, section_line
            // holds the last one.
            lines.insert(lines.begin() + section_line + 1, entry);
        }
    }
    // Every line is written with "\r\n", so a file that had bare "\n" endings is converted by its
    // first changed write.
    std::string file;
    for (const std::string& l : lines)
        file += l + "\r\n";
    // A failed write (a full or read-only disk) leaves the file as it was.
    return safe_file_write(settings_path, file) == 0 ? 0 : -1;
}

static int write_key(const char* key, const char* text) {
    return write_section_key(SECTION, key, text);
}

int settings_set(const char* section, const char* key, const char* text) {
    return write_section_key(section, key, text);
}

int settings_set_lang(const char* text) {
    return write_key(KEY_LANG, text);
}

std::string settings_get_last_address() {
    return read_key(SECTION, KEY_LAST_ADDRESS);
}

int settings_set_last_address(const char* text) {
    return write_key(KEY_LAST_ADDRESS, text);
}

std::string settings_get_scene_folder() {
    return read_key(SECTION, KEY_SCENE_FOLDER);
}

int settings_set_scene_folder(const char* path) {
    return write_key(KEY_SCENE_FOLDER, path);
}
