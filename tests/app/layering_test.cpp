// The folders of code/ui/ include each other in one direction only: the order is the table
// "Layer order" of docs/architecture.md, read here so that it is written down in one place.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A folder missing from rank has no row in the document's table, and a name in qt_free is also in
// rank.
struct layer_table {
    std::map<std::string, int> rank;  // folder -> rank, 1 at the top
    std::set<std::string> qt_free;
};

// Rows "| rank | `folder` `folder` | Qt or no Qt | what |" after the heading "## Layer order".
layer_table parse_layer_table(const std::string& markdown) {
    layer_table table;
    std::istringstream in(markdown);
    std::string line;
    bool in_section = false;
    // The digits in the first cell keep the heading row and the dashes below it from matching. The
    // third cell is trimmed by the pattern, so "| 3 | `ground` | no Qt | |" yields "3", " `ground`
    // " and "no Qt".
    const std::regex row(R"(^\|\s*(\d+)\s*\|([^|]*)\|\s*([^|]*?)\s*\|)");
    const std::regex folder("`([a-z_]+)`");
    while (std::getline(in, line)) {
        // A second-level heading opens the section or closes it. A line starting with "### " is
        // not taken as one, since its third character is not a space.
        if (line.rfind("## ", 0) == 0) {
            in_section = line == "## Layer order";
            continue;
        }
        std::smatch m;
        if (!in_section || !std::regex_search(line, m, row)) continue;
        const int rank = std::stoi(m[1]);
        // A named copy, because the regex iterators below point into the string they search and
        // need it to outlive the loop.
        const std::string folders = m[2];
        const bool qt_free = m[3] == "no Qt";
        for (std::sregex_iterator it(folders.begin(), folders.end(), folder), end; it != end;
             ++it) {
            table.rank[(*it)[1]] = rank;
            if (qt_free) table.qt_free.insert((*it)[1]);
        }
    }
    return table;
}

// A file that cannot be opened gives an empty string, not an error, so callers see it as text
// without matches.
std::string read_text(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// One line per include that breaks the order: "file: includes \"x/y.h\" (why)".
std::vector<std::string> layer_violations(const fs::path& root, const layer_table& table) {
    std::vector<std::string> found;
    // Captures the first path component: "media/media_scanner.h" gives media, while a quoted
    // include without a slash does not match.
    const std::regex quoted(R"(^\s*#\s*include\s*"([^"/]+)/[^"]*")");
    // Matches class headers such as <QWidget> and module headers such as <QtCore>, but not
    // <cstdint>.
    const std::regex qt(R"(^\s*#\s*include\s*<Qt?[A-Z][^>]*>)");
    std::set<std::string> folders;
    // Only the direct children of root count as layers. The set also decides later which quoted
    // includes are looked at, so an include from some other directory is passed over.
    for (const auto& entry : fs::directory_iterator(root))
        if (entry.is_directory()) folders.insert(entry.path().filename().string());
    for (const std::string& f : folders)
        if (!table.rank.count(f)) found.push_back(f + "/: folder missing from the layer table");
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp" && ext != ".inc")) continue;
        const fs::path rel = fs::relative(entry.path(), root);
        // A file directly in root has a one-part relative path and so belongs to no folder. The
        // test for an empty path comes first because stepping past its end is undefined.
        if (rel.begin() == rel.end() || std::next(rel.begin()) == rel.end()) continue;
        const std::string own = rel.begin()->string();
        const auto own_rank = table.rank.find(own);
        std::ifstream in(entry.path());
        std::string line;
        while (std::getline(in, line)) {
            std::smatch m;
            // Separate from the rank check below: an angle-bracket include does not match the
            // quoted pattern, so a line is reported at most once.
            if (table.qt_free.count(own) && std::regex_search(line, m, qt))
                found.push_back(rel.string() + ": " + line + " (Qt in a Qt-free folder)");
            if (!std::regex_search(line, m, quoted)) continue;
            const std::string other = m[1];
            if (other == own || !folders.count(other)) continue;
            const auto other_rank = table.rank.find(other);
            // An unlisted folder was already reported above; without this test an end iterator
            // would be dereferenced below.
            if (own_rank == table.rank.end() || other_rank == table.rank.end()) continue;
            // Rank 1 is the top, so a smaller number lies higher: with the fixture's table, ground
            // (3) including peer_a (2) is reported, peer_a including ground is not, and peer_a
            // including peer_b is reported as the same rank.
            if (other_rank->second == own_rank->second)
                found.push_back(rel.string() + ": " + line + " (a folder of the same rank)");
            else if (other_rank->second < own_rank->second)
                found.push_back(rel.string() + ": " + line + " (a folder above its own)");
        }
    }
    return found;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines)
        out += l + "\n";
    return out;
}

const layer_table& documented_order() {
    static const layer_table table =
        parse_layer_table(read_text(fs::path(QX_SOURCE_DIR) / "docs" / "architecture.md"));
    return table;
}

}  // namespace

TEST(layering, the_documented_order_names_the_layers_from_the_root_to_the_ground) {
    const layer_table& t = documented_order();
    // An unreadable document also ends up here, as an empty table. The at() calls below throw for
    // a folder without a row, which fails the test as well.
    ASSERT_FALSE(t.rank.empty()) << "no \"## Layer order\" table in docs/architecture.md";
    EXPECT_LT(t.rank.at("app"), t.rank.at("pages"));
    EXPECT_LT(t.rank.at("pages"), t.rank.at("widgets"));
    EXPECT_LT(t.rank.at("widgets"), t.rank.at("protocol"));
    EXPECT_LT(t.rank.at("protocol"), t.rank.at("link"));
    EXPECT_LT(t.rank.at("model"), t.rank.at("core"));
    for (const char* f : {"values", "protocol", "model", "link"})
        EXPECT_TRUE(t.qt_free.count(f)) << f;
}

TEST(layering, no_file_of_the_program_includes_a_folder_above_its_own) {
    const auto found =
        layer_violations(fs::path(QX_SOURCE_DIR) / "code" / "ui", documented_order());
    EXPECT_TRUE(found.empty()) << joined(found);
}

// The Qt-free library also takes Qt-free files of Qt folders (the media walk, the fader
// mathematics): each source listed for qxr90_core, and its header, includes no Qt.
TEST(layering, the_files_of_the_qt_free_library_include_no_qt) {
    const fs::path ui = fs::path(QX_SOURCE_DIR) / "code" / "ui";
    // The captured list ends at the first closing parenthesis, so a parenthesis inside a source
    // list would cut it short.
    const std::regex block(R"(target_sources\(qxr90_core\s+PRIVATE([^)]*)\))");
    // The path is captured without its extension, so that the .cpp and the .h beside it can both
    // be tried.
    const std::regex source(R"(([A-Za-z0-9_/]+)\.cpp)");
    const std::regex qt(R"(^\s*#\s*include\s*<Qt?[A-Z][^>]*>)");
    std::vector<std::string> found;
    int checked = 0;
    for (const auto& dir : fs::directory_iterator(ui)) {
        if (!dir.is_directory()) continue;
        const std::string cmake = read_text(dir.path() / "CMakeLists.txt");
        for (std::sregex_iterator b(cmake.begin(), cmake.end(), block), e; b != e; ++b) {
            const std::string list = (*b)[1];
            for (std::sregex_iterator f(list.begin(), list.end(), source), fe; f != fe; ++f) {
                for (const char* ext : {".cpp", ".h"}) {
                    const fs::path file = dir.path() / ((*f)[1].str() + ext);
                    if (!fs::exists(file)) continue;
                    ++checked;
                    std::istringstream in(read_text(file));
                    std::string line;
                    while (std::getline(in, line))
                        if (std::regex_search(line, qt))
                            found.push_back(fs::relative(file, ui).string() + ": " + line);
                }
            }
        }
    }
    // If the CMake pattern stopped matching, nothing would be scanned and found would stay empty;
    // the count turns that into a failure.
    EXPECT_GT(checked, 40) << "the library's source lists were not found";
    EXPECT_TRUE(found.empty()) << joined(found);
}

// A small tree with one include per case, checked against a three-rank table.
struct include_case {
    const char* name;
    const char* file;
    const char* line;
    bool allowed;
};

class layering_fixture : public ::testing::TestWithParam<include_case> {
  protected:
    void SetUp() override {
        // The case name keeps the trees of different cases apart, and removing the directory first
        // clears what an aborted run left.
        root_ = fs::temp_directory_path() / ("qx_layering_" + std::string(GetParam().name));
        fs::remove_all(root_);
        for (const char* d : {"top", "peer_a", "peer_b", "ground", "plain"})
            fs::create_directories(root_ / d);
        std::ofstream(root_ / "ground" / "g.h") << "#pragma once\n";
        // Two peers share rank 2 to test sideways includes. The row under "## Next" must be left
        // out because the section has ended.
        table_ = parse_layer_table(
            "## Layer order\n\n| rank | folders | Qt | what |\n|---|---|---|---|\n"
            "| 1 | `top` | Qt | |\n| 2 | `peer_a` `peer_b` | Qt | |\n"
            "| 3 | `ground` | no Qt | |\n| 4 | `plain` | Qt | |\n\n## Next\n| 9 | `late` | Qt | "
            "|\n");
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path root_;
    layer_table table_;
};

// Runs the checker over the tree with one file written for the case. Only the text of the include
// line matters: peer_a/a.h, top/t.h and peer_b/b.h are not created, yet includes of them are
// judged by their folder.
TEST_P(layering_fixture, an_include_breaks_the_order_exactly_when_it_points_up_or_sideways) {
    const include_case& c = GetParam();
    std::ofstream(root_ / c.file) << "#pragma once\n" << c.line << "\n";
    const auto found = layer_violations(root_, table_);
    EXPECT_EQ(found.empty(), c.allowed) << joined(found);
    EXPECT_FALSE(table_.rank.count("late")) << "rows of another section are not the order";
}

INSTANTIATE_TEST_SUITE_P(
    cases, layering_fixture,
    ::testing::Values(
        include_case{"down_one_rank", "peer_a/a.cpp", "#include \"ground/g.h\"", true},
        include_case{"down_two_ranks", "top/t.cpp", "#include \"ground/g.h\"", true},
        include_case{"own_folder", "ground/h.cpp", "#include \"ground/g.h\"", true},
        include_case{"system_header", "ground/h.cpp", "#include <cstdint>", true},
        include_case{"qt_below_a_qt_folder", "plain/p.cpp", "#include <QWidget>", true},
        include_case{"up_one_rank", "ground/h.cpp", "#include \"peer_a/a.h\"", false},
        include_case{"up_to_the_root", "peer_b/b.cpp", "#include \"top/t.h\"", false},
        include_case{"sideways_to_a_peer", "peer_a/a.cpp", "#include \"peer_b/b.h\"", false},
        include_case{"spaced_directive", "ground/h.cpp", "  #  include \"top/t.h\"", false},
        include_case{"qt_in_a_qt_free_folder", "ground/h.h", "#include <QString>", false},
        include_case{"qt_module_in_a_qt_free_folder", "ground/h.h", "#include <QtCore>", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(layering, a_folder_missing_from_the_table_is_reported) {
    const fs::path root = fs::temp_directory_path() / "qx_layering_unlisted";
    fs::remove_all(root);
    fs::create_directories(root / "listed");
    fs::create_directories(root / "unlisted");
    const auto found =
        layer_violations(root, parse_layer_table("## Layer order\n| 1 | `listed` | Qt | |\n"));
    // Removed before the assertions, so a failing one leaves no tree behind. The folders hold no
    // files, so the single finding comes from the folder check.
    fs::remove_all(root);
    ASSERT_EQ(found.size(), 1u) << joined(found);
    EXPECT_NE(found[0].find("unlisted"), std::string::npos);
}
