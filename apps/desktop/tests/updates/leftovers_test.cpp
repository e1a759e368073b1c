/*
 * Checks the clean-up of what an update leaves in a folder, in two layers. A table pins down which
 * names count as old copies and what base name each gives; the fixture then runs the whole pass
 * over real files in a fresh temporary folder and compares what remains.
 */
#include "updates/leftovers.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>

namespace vorlamen {
namespace {

namespace fs = std::filesystem;

TEST(OldCopyBaseName, Cases) {
    struct Row {
        std::string_view name;
        std::optional<std::string_view> base;
    };
    // The marker must end the name, alone or followed by a hyphen and digits only, and something
    // must stand before it. Just one marker is stripped, so a copy of a copy gives the name of the
    // inner copy.
    const Row rows[] = {
        {"a.vorlamen-old", "a"},
        {"b.vorlamen-old-2", "b"},
        {"b.vorlamen-old-123", "b"},
        {"lib.so.vorlamen-old", "lib.so"},
        {"d.vorlamen-old.vorlamen-old", "d.vorlamen-old"},
        {".vorlamen-old", std::nullopt},
        {".vorlamen-old-2", std::nullopt},
        {"c.vorlamen-old-", std::nullopt},
        {"c.vorlamen-old-2x", std::nullopt},
        {"c.vorlamen-old2", std::nullopt},
        {"c.vorlamen-oldx", std::nullopt},
        {"c.vorlamen-old--2", std::nullopt},
        {"plain", std::nullopt},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(old_copy_base_name(row.name), row.base) << row.name;
    }
}

class LeftoversTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A writable array, because `mkdtemp` replaces the X's in place.
        char pattern[] = "/tmp/vorlamen-leftovers-XXXXXX";
        dir_ = ::mkdtemp(pattern);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Does not create parent folders, so a nested name needs its folder made first.
    void file(const std::string& name, const std::string& text = "x") {
        std::ofstream(dir_ / name) << text;
    }
    std::string text_of(const std::string& name) {
        std::ifstream in(dir_ / name);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Lists the top level only; the set makes the unspecified directory order irrelevant.
    std::set<std::string> names() {
        std::set<std::string> out;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            out.insert(entry.path().filename().string());
        }
        return out;
    }
    fs::path dir_;
};

// An old copy is deleted when its base exists (a) and renamed to it when missing (b). For d the
// order matters: were d.vorlamen-old renamed first, the nested copy would find its base gone and
// come back as d.vorlamen-old.
TEST_F(LeftoversTest, DeletesRestoresAndLeavesAlone) {
    file("a", "new");
    file("a.vorlamen-old", "old");
    file("b.vorlamen-old-2", "old b");
    file(".vorlamen-old");
    file("c.vorlamen-old-");
    file("c.vorlamen-old-2x");
    file("d.vorlamen-old", "d old");
    file("d.vorlamen-old.vorlamen-old");
    // Of the three names with the update prefix, only the real folder goes; the plain file and the
    // link stay.
    file(".vorlamen-update-x");
    fs::create_directories(dir_ / ".vorlamen-update-y" / "inner");
    file(".vorlamen-update-y/inner/f");
    fs::create_directories(dir_ / "outside");
    file("outside/kept");
    fs::create_directory_symlink(dir_ / "outside", dir_ / ".vorlamen-update-z");
    // The byte 0xff is never valid in UTF-8; such a file stays under its old name although its
    // base is missing.
    file("bad\xff.vorlamen-old");

    remove_update_leftovers(dir_);

    const std::set<std::string> expected = {"a",
                                            "b",
                                            ".vorlamen-old",
                                            "c.vorlamen-old-",
                                            "c.vorlamen-old-2x",
                                            "d",
                                            ".vorlamen-update-x",
                                            "outside",
                                            ".vorlamen-update-z",
                                            "bad\xff.vorlamen-old"};
    EXPECT_EQ(names(), expected);
    EXPECT_EQ(text_of("a"), "new");
    EXPECT_EQ(text_of("b"), "old b");
    EXPECT_EQ(text_of("d"), "d old") << "the nested copy went first, then the old copy came back";
    EXPECT_TRUE(fs::exists(dir_ / "outside" / "kept")) << "a link's target stays untouched";
}

// Passes by returning: an exception out of either call would fail the test.
TEST_F(LeftoversTest, MissingFolderIsIgnored) {
    remove_update_leftovers(dir_ / "missing");
    remove_update_leftovers("");
}

}  // namespace
}  // namespace vorlamen
