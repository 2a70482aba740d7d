// The snapshot file: a document comes back as it went in, and a file cut short, edited or of
// another kind is refused whole, with its reason.
#include "history/snapshot_file.h"

#include <gtest/gtest.h>

#include "history/snapshot_test_util.h"

namespace {

using namespace snapshot_test;

TEST(snapshot_file, a_document_comes_back_whole_through_the_file) {
    scratch_dir dir;
    const snapshot_doc doc = sample_doc();
    const std::string path = dir.path() + "/one.qxsnap";
    // Saving answers 0 for success, while loading answers with a snapshot_check that names the
    // reason for a refusal.
    ASSERT_EQ(snapshot_file_save(path, doc), 0);
    snapshot_doc back;
    ASSERT_EQ(snapshot_file_load(path, back), SNAPSHOT_OK);
    EXPECT_EQ(back, doc);
    // Every name stays on its own line, whatever it holds.
    EXPECT_EQ(back.device, "Stage left \"R90\"\n");
    // The length is passed because a plain literal would end at the zero byte and compare against
    // "a" alone.
    EXPECT_EQ(back.strip_names[63], std::string("a\0b", 3));
    // About a seventh of the largest file accepted.
    EXPECT_LT(read_file(path).size(), SNAPSHOT_FILE_MAX / 7);
}

TEST(snapshot_file, long_texts_are_cut_to_their_bounds) {
    snapshot_doc doc = sample_doc();
    doc.device = std::string(200, 'd');
    doc.strip_names[1] = std::string(100, 'n');
    snapshot_doc back;
    // Overlong texts must come back shortened with SNAPSHOT_OK; they are no reason to refuse the
    // snapshot.
    ASSERT_EQ(snapshot_parse(snapshot_build(doc), back), SNAPSHOT_OK);
    EXPECT_EQ(back.device, std::string(SNAPSHOT_TEXT_MAX, 'd'));
    EXPECT_EQ(back.strip_names[1], std::string(SNAPSHOT_NAME_MAX, 'n'));
}

struct damage_case {
    const char* what;
    // Takes its text by value, so a case can change it freely and the next one starts from the
    // good text again.
    std::string (*damage)(std::string);
    snapshot_check want;
};

// A byte changed in place is ALTERED, but a line added after the end counts as TRUNCATED, just
// like missing bytes. The oversized case adds the full limit to a good text, so it exceeds the
// limit whatever the sample's size.
const damage_case DAMAGE[] = {
    {"cut in half", [](std::string t) { return t.substr(0, t.size() / 2); }, SNAPSHOT_TRUNCATED},
    {"last byte missing", [](std::string t) { return t.substr(0, t.size() - 1); },
     SNAPSHOT_TRUNCATED},
    {"empty", [](std::string) { return std::string(); }, SNAPSHOT_NOT_SNAPSHOT},
    {"one value changed",
     [](std::string t) {
         const size_t at = t.find("values ") + 7 + 40;
         // Always picks a different digit: '0' becomes '1' and anything else becomes '0'.
         t[at] = t[at] == '0' ? '1' : '0';
         return t;
     },
     SNAPSHOT_ALTERED},
    {"a line added at the end", [](std::string t) { return t + "mode 0 41\n"; },
     SNAPSHOT_TRUNCATED},
    {"a scene file", [](std::string) { return std::string("{\"code\":1}"); },
     SNAPSHOT_NOT_SNAPSHOT},
    {"a later version", [](std::string t) { return t.replace(t.find(" 1\n"), 3, " 7\n"); },
     SNAPSHOT_NEWER},
    {"too large", [](std::string t) { return t + std::string(SNAPSHOT_FILE_MAX, 'x'); },
     SNAPSHOT_TOO_LARGE},
};

TEST(snapshot_file, a_damaged_file_is_refused_with_its_reason_and_nothing_taken) {
    scratch_dir dir;
    const std::string good = snapshot_build(sample_doc());
    for (const damage_case& c : DAMAGE) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.path() + "/damaged.qxsnap";
        write_file(path, c.damage(good));
        snapshot_doc out;
        out.cause = "untouched";
        EXPECT_EQ(snapshot_file_load(path, out), c.want);
        // The marker must outlive each refusal, so a caller can keep using its document after a
        // failed load.
        EXPECT_EQ(out.cause, "untouched");
        EXPECT_STRNE(snapshot_check_text(c.want), snapshot_check_text(SNAPSHOT_OK));
    }
    snapshot_doc out;
    EXPECT_EQ(snapshot_file_load(dir.path() + "/missing.qxsnap", out), SNAPSHOT_UNREADABLE);
    // On Linux a folder can be opened for reading and fails only at the read itself, so this
    // covers a different failure from the missing file.
    EXPECT_EQ(snapshot_file_load(dir.path(), out), SNAPSHOT_UNREADABLE);
}

}  // namespace
