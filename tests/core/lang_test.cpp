/*
 * Checks how tr() finds a translation: the source text is the key, and the language set by
 * lang_select() decides which table is read. A list has to be registered before that, which the
 * fixture does with the built-in one. Tests outside the fixture pass their own lists to check
 * refusal and fallback.
 */
#include "core/lang.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/core_reset.h"

namespace {

class lang : public ::testing::Test {
  protected:
    void SetUp() override {
        core_state_reset();
        ASSERT_EQ(lang_register(lang_builtin_list()), 0);
    }
};

struct tr_case {
    const char* language;
    const char* source;
    const char* expected;
};

TEST_F(lang, translates_by_current_language) {
    const tr_case cases[] = {
        {"en", "确认", "OK"},
        {"en", "分层%d", "LAYER%d"},
        {"en", "关", "OFF"},
        {"en", "保存成功!\n重启设备后生效!", "Configuration saved!\nTake effect after reboot!"},
        {"en", "群组%d", "DCA%d"},
        {"en", "Device List:", "Device List:"},
        {"en", "导出成功!", "Export success!"},
        {"zh-cn", "确认", "确认"},
        {"zh-cn", "主页", "主页"},
        {"zh-cn", "Device List:", "Device List:"},
    };
    for (const tr_case& c : cases) {
        ASSERT_EQ(lang_select(c.language), 0);
        EXPECT_STREQ(tr(c.source), c.expected) << c.language << " " << c.source;
    }
}

TEST_F(lang, unknown_names_keep_the_current_language) {
    // Nothing was selected yet: registering a list makes its first language current.
    EXPECT_STREQ(lang_current(), "en");
    EXPECT_EQ(lang_select("fr"), -1);
    // A name that merely begins with a known one must not match.
    EXPECT_EQ(lang_select("zh-cn-and-more"), -1);
    EXPECT_STREQ(lang_current(), "en");
    EXPECT_STREQ(tr("确认"), "OK");
}

TEST_F(lang, english_table_has_173_entries_then_the_scene_file_texts) {
    const lang_entry* en = lang_builtin_list()[0].lang_entries;
    int count = 0;
    // Stops at the first scene file text or at the null entry ending the table. With 173 entries
    // the last index is 172.
    while (en[count].source_text && std::strcmp(en[count].source_text, "从场景%d导出...") != 0)
        ++count;
    EXPECT_EQ(count, 173);
    EXPECT_STREQ(en[0].source_text, "主页");
    EXPECT_STREQ(en[172].translated_text,
                 "Factory settings restored successfully!\nThe device will restart automatically.");
}

TEST(lang_register_rules, empty_or_missing_list_is_refused) {
    // A null name ends a list, so this one has no languages.
    const lang_record empty[] = {{nullptr, nullptr}};
    EXPECT_EQ(lang_register(nullptr), -1);
    EXPECT_EQ(lang_register(empty), -1);
}

TEST(lang_register_rules, language_without_table_falls_back_to_the_first) {
    static const lang_entry first_entries[] = {{"开", "ON"}, {"关", nullptr}, {nullptr, nullptr}};
    static const lang_record list[] = {
        {"first", first_entries}, {"bare", nullptr}, {nullptr, nullptr}};
    ASSERT_EQ(lang_register(list), 0);
    EXPECT_STREQ(tr("开"), "ON");
    EXPECT_STREQ(tr("关"), "关");  // no translation given
    ASSERT_EQ(lang_select("bare"), 0);
    EXPECT_STREQ(tr("开"), "ON");
    // Registers the built-in list again so that this test's list does not stay in force.
    lang_register(lang_builtin_list());
}

}  // namespace
