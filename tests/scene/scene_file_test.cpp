// Scene files: the document's exact shape, the scrambling, and the import checks in order.
#include <gtest/gtest.h>

#include <regex>

#include "scene/scene_file.h"
#include "scene/scene_test_util.h"

namespace {

// The sample scene supplies the expected numbers: each value is id * 7 + 3 where its parameter can
// hold that, and every third name slot is filled, starting at slot 0.
TEST(scene_file, export_document_has_the_keys_in_order_without_whitespace) {
    const std::string doc = scene_file_build(sample_scene(3));
    // rfind with position 0 matches only at the very start, so nothing may come before the code
    // key.
    EXPECT_EQ(doc.rfind("{\"code\":\"0xE002\",\"type\":\"0x30\",\"magic\":16161,\"scenes\":[{"
                        "\"num\":3,\"name\":\"Sunday service\",\"text\":[\"Vox 0\",\"\",\"\","
                        "\"Vox 3\"",
                        0),
              0u)
        << doc.substr(0, 120);
    EXPECT_EQ(doc.find_first_of(" \t\r\n", doc.find("\"data\"")), std::string::npos)
        << "whitespace only inside names";
    std::smatch m;
    ASSERT_TRUE(std::regex_search(
        doc, m, std::regex("\"data\":\"([0-9A-F]*)\",\"magic\":(\\d+)\\}\\]\\}$")));
    // Every id is written, as 4 hexadecimal digits for the id and 4 for the value: 2619 * 8 =
    // 20952.
    EXPECT_EQ(m[1].length(), 20952);
    EXPECT_EQ(m[1].str().substr(0, 16), "000000030001000A");  // id 0 = 3, id 1 = 10
    // The scene's checksum covers the hexadecimal text itself, not the numbers decoded from it.
    EXPECT_EQ(std::stol(m[2]), crc_text(m[1]));
    // The device checksum covers the code and type texts joined with nothing between them.
    EXPECT_EQ(crc_text("0xE0020x30"), 16161);
}

TEST(scene_file, an_exported_document_imports_as_the_same_scene) {
    const scene_content s = sample_scene(4);
    scene_content back;
    ASSERT_EQ(scene_file_parse(scene_file_build(s), back), SCENE_FILE_OK);
    EXPECT_EQ(back.title, s.title);
    EXPECT_EQ(back.names, s.names);
    EXPECT_EQ(back.values, s.values);
    EXPECT_EQ(back.num, 4);
}

// Scrambling works in place and keeps the length, so the same call both stores and restores a
// text.
TEST(scene_file, scrambling_is_its_own_inverse_and_the_key_repeats_after_128_bytes) {
    std::string text = scene_file_build(sample_scene(2));
    std::string stored = text;
    scene_scramble(reinterpret_cast<uint8_t*>(stored.data()), stored.size());
    EXPECT_NE(stored, text);
    scene_scramble(reinterpret_cast<uint8_t*>(stored.data()), stored.size());
    EXPECT_EQ(stored, text);

    // 129 equal bytes are the shortest input that shows the repeat: byte 128 must be treated like
    // byte 0. The last check is needed because an unchanged buffer would also pass that
    // comparison.
    std::string zeros(129, '\0');
    scene_scramble(reinterpret_cast<uint8_t*>(zeros.data()), zeros.size());
    EXPECT_EQ(zeros[128], zeros[0]);
    EXPECT_NE(zeros.substr(0, 128), std::string(128, '\0'));
}

// One file that must be refused, with the result of the parse and the notice and display time that
// go with it. The name becomes part of the test's name, so it must be unique and hold only
// letters, digits and underscores.
struct refusal {
    const char* name;
    std::string text;
    scene_check check;
    const char* notice;
    uint32_t ms;
};

// Each case starts from a copy of one valid document and changes only what it names. make_doc
// works out both checksums after the change, so a wrong code or type is refused for itself and not
// for a checksum that no longer fits.
std::vector<refusal> refusals() {
    const std::string data = record(72, 0x1234);
    doc_parts ok;
    ok.data = data;
    auto with = [&](auto change) {
        doc_parts p = ok;
        change(p);
        return make_doc(p);
    };
    // Some rows look alike but end differently. 0x1E002 has the right low 16 bits and is still
    // another device, while the zero-padded code equals 0xE002 and has a matching checksum, yet is
    // refused under the magic check. The oversized file is well-formed JSON but gets the same
    // result as text that is not JSON.
    return {
        {"not_json", "{\"code\":", SCENE_FILE_NOT_JSON, "不正确的场景模式文件!", 1500},
        {"plain_text", "hello", SCENE_FILE_NOT_JSON, "不正确的场景模式文件!", 1500},
        {"scenes_missing", "{\"code\":\"0xE002\",\"type\":\"0x30\",\"magic\":16161}",
         SCENE_FILE_KEYS_MISSING, "导入失败!", 2000},
        {"wrong_code", with([](doc_parts& p) { p.code = "0xE003"; }), SCENE_FILE_WRONG_DEVICE,
         "不正确的设备码!", 2000},
        {"wrong_type", with([](doc_parts& p) { p.type = "0x31"; }), SCENE_FILE_WRONG_DEVICE,
         "不正确的设备码!", 2000},
        // The device is checked before the checksum.
        {"wrong_code_and_magic", with([](doc_parts& p) {
             p.code = "0xE003";
             p.magic = 1;
         }),
         SCENE_FILE_WRONG_DEVICE, "不正确的设备码!", 2000},
        {"code_beyond_16_bits", with([](doc_parts& p) { p.code = "0x1E002"; }),
         SCENE_FILE_WRONG_DEVICE, "不正确的设备码!", 2000},
        {"magic_off_by_one", with([](doc_parts& p) { p.magic = 16162; }), SCENE_FILE_BAD_MAGIC,
         "导入失败!", 2000},
        {"device_texts_too_long", with([](doc_parts& p) { p.code = "0x0000000000E002"; }),
         SCENE_FILE_BAD_MAGIC, "导入失败!", 2000},
        {"data_edited", with([&](doc_parts& p) {
             // The checksum is taken before the data is replaced. In the other order, or left at
             // -1, it would match the edited record and the file would be accepted.
             p.scene_magic = crc_text(p.data);
             p.data = record(72, 0x1235);
         }),
         SCENE_FILE_BAD_DATA, "导入失败!", 2000},
        {"no_scene", "{\"code\":\"0xE002\",\"type\":\"0x30\",\"magic\":16161,\"scenes\":[]}",
         SCENE_FILE_NO_SCENE, "导入失败!", 2000},
        {"scene_without_data",
         "{\"code\":\"0xE002\",\"type\":\"0x30\",\"magic\":16161,\"scenes\":[{\"name\":\"a\","
         "\"text\":[],\"magic\":1}]}",
         SCENE_FILE_NO_SCENE, "导入失败!", 2000},
        {"too_large", with([](doc_parts& p) { p.data = std::string(SCENE_FILE_MAX, '0'); }),
         SCENE_FILE_NOT_JSON, "不正确的场景模式文件!", 1500},
    };
}

class scene_refusal : public ::testing::TestWithParam<refusal> {};

// The notice is looked up from the expected result, not from what the parse returned, so a wrong
// result and a wrong notice show up as separate failures.
TEST_P(scene_refusal, is_refused_with_its_notice) {
    const refusal& r = GetParam();
    scene_content out;
    EXPECT_EQ(scene_file_parse(r.text, out), r.check);
    const scene_check_notice n = scene_check_notice_of(r.check);
    EXPECT_STREQ(n.text, r.notice);
    EXPECT_EQ(n.duration_ms, r.ms);
}

INSTANTIATE_TEST_SUITE_P(checks, scene_refusal, ::testing::ValuesIn(refusals()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(scene_file, key_names_match_regardless_of_case) {
    doc_parts p;
    p.code_key = "CODE";
    p.data = record(5, 9);
    scene_content out;
    EXPECT_EQ(scene_file_parse(make_doc(p), out), SCENE_FILE_OK);
    // make_doc sums the lower-case text, so the parse has to check the text as written and not a
    // normalised form of it.
    p.code = "0xe002";  // hexadecimal digits too
    EXPECT_EQ(scene_file_parse(make_doc(p), out), SCENE_FILE_OK);
}

TEST(scene_file, a_data_string_with_only_id_72_gives_that_value_and_zeros) {
    doc_parts p;
    p.data = record(72, 0xBEEF);
    scene_content out;
    // Filled with 7 beforehand so that a value the parse fails to overwrite is noticed.
    out.values.fill(7);
    ASSERT_EQ(scene_file_parse(make_doc(p), out), SCENE_FILE_OK);
    for (int id = 0; id < PARAM_COUNT; ++id)
        ASSERT_EQ(out.values[static_cast<size_t>(id)], id == 72 ? 0xBEEF : 0) << id;
}

TEST(scene_file, records_out_of_range_or_not_hexadecimal_are_skipped_later_ones_win) {
    doc_parts p;
    // Every bad piece is 8 characters long, which keeps the records after it aligned. 2619 is the
    // first id past the table, the third piece would read as id 11 if its space were tolerated,
    // and the final two characters are too short for a record.
    p.data = record(10, 1) + record(2619, 5) + "00 B0002" + "zzzzzzzz" + record(10, 2) + "0A";
    scene_content out;
    ASSERT_EQ(scene_file_parse(make_doc(p), out), SCENE_FILE_OK);
    EXPECT_EQ(out.values[10], 2);
    EXPECT_EQ(out.values[11], 0);
}

TEST(scene_file, names_and_title_are_bounded_by_their_slots) {
    // 70 names for 64 slots: the last six have nowhere to go, and each 40-letter name is cut to 31
    // bytes.
    std::string names;
    for (int k = 0; k < 70; ++k)
        names += std::string(k ? "," : "") +
                 (k == 2 ? "5" : "\"" + std::string(40, 'a' + k % 26) + "\"");
    // 30 ASCII bytes and a three-byte character: the character would end past byte 31.
    const std::string title = std::string(30, 'x') + "\xE6\xA8\xA1";
    // Written out by hand because make_doc has a fixed title and always puts the data in quotes.
    const std::string doc =
        "{\"code\":\"0xE002\",\"type\":\"0x30\",\"magic\":16161,\"scenes\":[{\"name\":\"" + title +
        "\",\"text\":[" + names + "],\"data\":5,\"magic\":0}]}";
    scene_content out;
    ASSERT_EQ(scene_file_parse(doc, out), SCENE_FILE_OK);
    EXPECT_EQ(out.title, std::string(30, 'x'));
    EXPECT_EQ(out.names[0], std::string(31, 'a'));
    EXPECT_EQ(out.names[2], "") << "a number leaves its slot empty";
    EXPECT_EQ(out.names[63], std::string(31, 'a' + 63 % 26));
    EXPECT_EQ(out.values, (std::array<uint16_t, PARAM_COUNT>{})) << "data that is no string";
}

TEST(scene_file, the_text_ends_at_its_first_zero_byte) {
    doc_parts p;
    p.data = record(1, 1);
    // The zero byte is built with a count because a "\0" literal would be taken as an empty C
    // string and add nothing.
    std::string text = make_doc(p) + std::string(1, '\0') + "garbage";
    scene_content out;
    EXPECT_EQ(scene_file_parse(text, out), SCENE_FILE_OK);
    EXPECT_EQ(scene_file_parse(std::string(1, '\0') + make_doc(p), out), SCENE_FILE_NOT_JSON);
}

}  // namespace
