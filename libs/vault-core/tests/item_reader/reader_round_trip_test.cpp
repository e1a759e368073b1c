// The reader against the writers: the hand-written golden files of every kind in both forms, the
// writers' own output, and messages that never quote what was read.

#include <gtest/gtest.h>

#include <string>

#include "reader_test_support.h"
#include "vault/item_reader/item_reader.h"
#include "vault/testing/sample_items.h"

namespace vorlamen::vault {
namespace {

using testing::read_both;

// Gives a view into the buffer without copying it, so the bytes must outlive the result.
std::string_view as_text(const SecretBytes& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

TEST(ReaderRoundTrip, GoldenFilesReadAsTheirItems) {
    for (const auto& sample : testing::sample_items()) {
        SCOPED_TRACE(std::string(sample.name));
        const Item expected = sample.make();
        const std::string full =
            testing::read_golden(VORLAMEN_ITEM_GOLDEN_DIR, std::string(sample.name) + ".full.json");
        // Stops on an empty text here, which the reader would otherwise report as a syntax error
        // and so point at the wrong cause.
        ASSERT_FALSE(full.empty());
        auto from_full = read_both(full);
        ASSERT_TRUE(from_full.has_value()) << from_full.error().debug();
        EXPECT_TRUE(*from_full == expected);

        // The shared form carries neither the favourite mark nor the archive time.
        Item shared_expected = expected;
        // These two are the values an item must have when the text lacks the members, so the
        // expected item is set to them before the comparison.
        shared_expected.favorite = false;
        shared_expected.archived_at.reset();
        const std::string shared = testing::read_golden(VORLAMEN_ITEM_GOLDEN_DIR,
                                                        std::string(sample.name) + ".shared.json");
        auto from_shared = read_both(shared);
        ASSERT_TRUE(from_shared.has_value()) << from_shared.error().debug();
        EXPECT_TRUE(*from_shared == shared_expected);
    }
}

// The full form is compared as an item, as it carries all that equality looks at. The shared form
// drops fields, so it is compared as text instead: written, read, written again, and the two texts
// must match byte for byte.
TEST(ReaderRoundTrip, WrittenFormsReadBack) {
    for (const auto& sample : testing::sample_items()) {
        SCOPED_TRACE(std::string(sample.name));
        const Item item = sample.make();
        auto full = item.to_json();
        ASSERT_TRUE(full.has_value());
        auto read = read_both(as_text(*full));
        ASSERT_TRUE(read.has_value()) << read.error().debug();
        EXPECT_TRUE(*read == item);

        auto shared = item.to_canonical_json();
        ASSERT_TRUE(shared.has_value());
        // Reads on the text path alone; the golden test above already takes shared texts through
        // both paths.
        auto from_shared = read_item_json(as_text(*shared));
        ASSERT_TRUE(from_shared.has_value());
        auto again = from_shared->to_canonical_json();
        ASSERT_TRUE(again.has_value());
        EXPECT_EQ(as_text(*again), as_text(*shared));
    }
}

TEST(ReaderMessages, NeverQuoteWhatWasRead) {
    constexpr std::string_view marker = "Qz9mark";
    // Puts the marker in place of each @, so {"title":"@"} becomes {"title":"Qz9mark"}. The search
    // restarts from the front after a replacement and still ends, because the marker holds no @
    // itself.
    const auto with_marker = [&](std::string text) {
        for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@')) {
            text.replace(at, 1, marker);
        }
        return text;
    };
    // The id stays free of the marker, since it has to be valid for the reading to get past it to
    // the fault a row is about.
    const std::string id = R"("id":"0f1e2d3c-4b5a-4968-8776-655443322110")";
    const std::string tail = R"("created_at":1,"updated_at":2,"@":"@")";
    // Leaves the object open. A row adds its content and then tail, which brings the two times and
    // an unknown member whose name and value are both the marker, or closes the object early when
    // the fault comes before those are needed.
    const std::string item_head = "{" + id + R"(,"title":"@",)";
    struct Row {
        const char* name;
        std::string text;
        ReadErrorKind kind;
    };
    // The marker sits in names as well as values, as a message could quote either. The wrong shape
    // row uses @ and @@ to get two different keys. In the too deep row the outer object is one
    // level, so 127 brackets reach 128.
    const Row rows[] = {
        {"missing field", with_marker(R"({"@":"@","title":"@"})"), ReadErrorKind::MissingField},
        {"duplicate field", with_marker(R"({"title":"@","title":"@"})"),
         ReadErrorKind::DuplicateField},
        {"wrong type", with_marker(R"({"title":["@"]})"), ReadErrorKind::WrongType},
        {"out of range",
         with_marker(item_head +
                     R"("content":{"kind":"login","@":"@","password":"@",)"
                     R"("totp":{"secret":"QQ","digits":256}},)" +
                     tail + "}"),
         ReadErrorKind::OutOfRange},
        {"wrong length", with_marker(R"(["0f1e2d3c-4b5a-4968-8776-655443322110","@"])"),
         ReadErrorKind::WrongLength},
        {"unlisted name", with_marker(item_head + R"("content":{"kind":"@"},)" + tail + "}"),
         ReadErrorKind::UnlistedName},
        {"unlisted field kind",
         with_marker(item_head + R"("fields":[{"label":"@","value":"@","kind":"@"}]})"),
         ReadErrorKind::UnlistedName},
        {"wrong shape",
         with_marker(
             item_head +
             R"("content":{"kind":"wifi","password":"@","security":{"@":null,"@@":null}},)" + tail +
             "}"),
         ReadErrorKind::WrongShape},
        {"bad id", with_marker(R"({"id":"@"})"), ReadErrorKind::BadTextForm},
        {"bad byte field",
         with_marker(item_head + R"("site_icon":{"site":"@","media_type":"@","data":"@="}})"),
         ReadErrorKind::BadTextForm},
        {"value check",
         with_marker(item_head +
                     R"("content":{"kind":"login","password":"@",)"
                     R"("totp":{"secret":"","@":"@"}},)" +
                     tail + "}"),
         ReadErrorKind::ValueCheck},
        {"cut off", with_marker(R"({"title":"@","@":"@)"), ReadErrorKind::SyntaxError},
        {"invalid UTF-8", with_marker("{\"title\":\"@\xff\"}"), ReadErrorKind::SyntaxError},
        {"bad literal", with_marker(R"({"title":"@","@":@})"), ReadErrorKind::SyntaxError},
        {"trailing text", with_marker(item_head + R"("content":["secure_note"],)" + tail + "} @"),
         ReadErrorKind::TrailingText},
        {"too deep", with_marker(R"({"title":"@","@":)" + std::string(127, '[') + R"("@")"),
         ReadErrorKind::TooDeep},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Only the text path is used, as several rows are malformed and would never become a value
        // for the other path.
        auto item = read_item_json(row.text);
        ASSERT_FALSE(item.has_value());
        EXPECT_EQ(item.error().kind, row.kind) << item.error().debug();
        // Looks at the three forms an error can be shown in, because a text kept out of message
        // could still appear in debug().
        for (const std::string& shown :
             {item.error().message, item.error().text(), item.error().debug()}) {
            EXPECT_EQ(shown.find(marker), std::string::npos) << shown;
        }
    }
}

}  // namespace
}  // namespace vorlamen::vault
