/*
 * Exercises the settings store through an ini file in a temporary folder: the language, the last
 * address and the scene folder, kept side by side. Tests write raw text and read a value back, or
 * set a value and inspect the raw file, so parsing and writing are checked apart. The fixture
 * points the store at its own file and fixes the locale variables, since a missing language falls
 * back to them.
 */
#include "platform/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "app/core_reset.h"

namespace {

class settings : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/qxr90-settings-XXXXXX";
        dir_ = mkdtemp(tmpl);
        path_ = dir_ + "/nativecfg.ini";
        core_state_reset();
        // Set after the reset, so that the reset cannot undo it.
        settings_set_path(path_);
        saved_lang_ = std::getenv("LANG") ? std::getenv("LANG") : "";
        // LC_ALL and LC_MESSAGES outrank LANG in the usual locale lookup, so either one left set
        // could hide the LANG value a test chooses.
        unsetenv("LC_ALL");
        unsetenv("LC_MESSAGES");
        setenv("LANG", "en_US.UTF-8", 1);
    }
    void TearDown() override {
        core_state_reset();
        setenv("LANG", saved_lang_.c_str(), 1);
    }
    void write(const std::string& text) { std::ofstream(path_) << text; }
    std::string read() {
        std::stringstream ss;
        ss << std::ifstream(path_).rdbuf();
        return ss.str();
    }
    std::string get() {
        // Room for 11 characters and the terminator; a longer value comes back cut.
        char buf[12];
        settings_get_lang(buf, sizeof buf);
        return buf;
    }
    std::string dir_, path_, saved_lang_;
};

TEST_F(settings, missing_or_empty_key_follows_the_system_language) {
    // An empty value counts as missing. Section and key names match in any case, blanks around the
    // value are dropped, and zh_TW gets English, not zh-cn.
    struct row {
        const char* file;
        const char* locale;
        const char* expected;
    } rows[] = {
        {"", "en_US.UTF-8", "en"},
        {"", "zh_CN.UTF-8", "zh-cn"},
        {"", "zh_TW.UTF-8", "en"},
        {"[app]\r\nLANG=\r\n", "zh_CN", "zh-cn"},
        {"[other]\nLANG=zh-cn\n", "C", "en"},
        {"[app]\nLANG=zh-cn\n", "en_US", "zh-cn"},
        {"[APP]\nlang = en \n", "zh_CN", "en"},
    };
    for (const row& r : rows) {
        write(r.file);
        setenv("LANG", r.locale, 1);
        EXPECT_EQ(get(), r.expected) << r.file << " / " << r.locale;
    }
}

TEST_F(settings, reading_is_terminated_within_the_buffer) {
    write("[app]\nLANG=a-very-long-language-name\n");
    char buf[12];
    // Filled with x, so a zero in the last byte can only come from the call.
    std::memset(buf, 'x', sizeof buf);
    settings_get_lang(buf, sizeof buf);
    EXPECT_EQ(std::string(buf), "a-very-long");
    EXPECT_EQ(buf[11], '\0');
}

TEST_F(settings, writing_keeps_other_sections_and_keys) {
    write("[net]\nIP=1\n[app]\nOTHER=2\nLANG=en\n");
    ASSERT_EQ(settings_set_lang("zh-cn"), 0);
    EXPECT_EQ(get(), "zh-cn");
    std::string text = read();
    EXPECT_NE(text.find("IP=1"), std::string::npos);
    EXPECT_NE(text.find("OTHER=2"), std::string::npos);
    // The old line is gone, so the new value took its place and was not added as a second LANG.
    EXPECT_EQ(text.find("LANG=en"), std::string::npos);
}

TEST_F(settings, writing_creates_the_file_and_section) {
    ASSERT_EQ(settings_set_lang("en"), 0);
    EXPECT_EQ(get(), "en");
    EXPECT_NE(read().find("[app]"), std::string::npos);
}

TEST_F(settings, a_value_with_a_line_break_is_refused) {
    EXPECT_EQ(settings_set_lang("en\n[x]"), -1);
}

TEST_F(settings, the_last_address_sits_beside_the_language_and_each_keeps_the_other) {
    EXPECT_EQ(settings_get_last_address(), "");
    write("[app]\r\nLANG=zh-cn\r\n[other]\r\nLAST_IP=1.1.1.1\r\n");
    EXPECT_EQ(settings_get_last_address(), "");  // another section's key is not ours
    ASSERT_EQ(settings_set_last_address("192.0.2.20"), 0);
    EXPECT_EQ(settings_get_last_address(), "192.0.2.20");
    ASSERT_EQ(settings_set_lang("en"), 0);
    ASSERT_EQ(settings_set_last_address("192.0.2.7"), 0);
    EXPECT_EQ(get(), "en");
    // The new key went in right under the section header, the later address replaced it there, and
    // the CRLF line ends and the other section's LAST_IP stayed.
    EXPECT_EQ(read(), "[app]\r\nLAST_IP=192.0.2.7\r\nLANG=en\r\n[other]\r\nLAST_IP=1.1.1.1\r\n");
    EXPECT_EQ(settings_set_last_address("192.0.2.8\nLANG=zh-cn"), -1);
    EXPECT_EQ(get(), "en");
}

// The scene chooser's last folder is stored as typed, with the bytes a folder name may hold.
TEST_F(settings, the_scene_folder_is_kept_beside_the_other_keys) {
    EXPECT_EQ(settings_get_scene_folder(), "");
    ASSERT_EQ(settings_set_lang("zh-cn"), 0);
    // Spaces, multi-byte characters, = and ; must all survive: the value runs from the first = to
    // the end of the line.
    const char* folders[] = {"/home/show/场景 2027", "/srv/a=b;c", "/"};
    for (const char* f : folders) {
        SCOPED_TRACE(f);
        ASSERT_EQ(settings_set_scene_folder(f), 0);
        EXPECT_EQ(settings_get_scene_folder(), f);
        EXPECT_EQ(get(), "zh-cn");
    }
    // A line break would start a key of its own: refused, the stored folder stays.
    EXPECT_EQ(settings_set_scene_folder("/x\nLANG=en"), -1);
    EXPECT_EQ(settings_get_scene_folder(), "/");
    EXPECT_EQ(get(), "zh-cn");
}

// Every connection stores its address; the file is rewritten only when the address is new.
TEST_F(settings, the_same_address_again_leaves_the_file_as_it_is) {
    // A write puts a new file in place of the old one, which changes the inode; 0 stands for a
    // file that is not there.
    const auto inode = [&] {
        struct stat st {};
        return ::stat(path_.c_str(), &st) == 0 ? st.st_ino : ino_t{0};
    };
    ASSERT_EQ(settings_set_last_address("192.0.2.20"), 0);
    const ino_t first = inode();
    ASSERT_NE(first, ino_t{0});
    ASSERT_EQ(settings_set_last_address("192.0.2.20"), 0);
    EXPECT_EQ(inode(), first) << "not replaced";
    ASSERT_EQ(settings_set_last_address("192.0.2.21"), 0);
    EXPECT_NE(inode(), first) << "a new address is written";
    EXPECT_EQ(settings_get_last_address(), "192.0.2.21");
}

}  // namespace
