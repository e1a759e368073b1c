// The JSON event feed's key rule: with unique keys a key met twice in one object stops the
// reading wherever the object stands, before the sink sees the second key; without, every key
// reaches the sink.

#include "vault/item_reader/json_events.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorlamen::vault {
namespace {

class KeyCounter final : public JsonEventSink {
  public:
    std::vector<std::string> keys;
    bool on_json_event(JsonEvent& event) override {
        if (event.type == JsonEventType::Key) {
            keys.push_back(*event.text);
        }
        return true;
    }
};

// An object of `count` distinct keys, then `tail` (a further member or nothing).
std::string object_of(int count, const std::string& tail) {
    std::string text = "{";
    for (int i = 0; i < count; ++i) {
        text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    }
    text += tail.empty() ? std::string("\"end\":0") : tail;
    return text + "}";
}

TEST(JsonEventKeys, UniqueKeysStopAtTheSecondKey) {
    struct Row {
        const char* name;
        std::string text;
        JsonEnd unique;
    };
    const std::vector<Row> rows = {
        {"flat repeat", R"({"a":1,"a":2})", JsonEnd::RepeatedKey},
        {"repeat with equal values", R"({"a":null,"a":null})", JsonEnd::RepeatedKey},
        {"repeat after a nested object", R"({"a":{"a":1},"b":[],"a":2})", JsonEnd::RepeatedKey},
        {"repeat deep inside an array", R"([1,[{"x":{"y":1,"y":1}}]])", JsonEnd::RepeatedKey},
        {"same key in sibling objects", R"([{"a":1},{"a":1}])", JsonEnd::Complete},
        {"same key at two levels", R"({"a":{"a":{"a":1}}})", JsonEnd::Complete},
        {"keys differing in case", R"({"a":1,"A":1})", JsonEnd::Complete},
        {"escaped form of the same key", R"({"a":1,"\u0061":2})", JsonEnd::RepeatedKey},
        // Past the few keys compared one by one, the hash set holds them.
        {"many keys, then a repeat of the first", object_of(100, "\"k0\":1"), JsonEnd::RepeatedKey},
        {"many keys, then a repeat of the last", object_of(100, "\"k99\":1"), JsonEnd::RepeatedKey},
        {"many distinct keys", object_of(100, ""), JsonEnd::Complete},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        KeyCounter unique;
        const JsonRead read = read_json_events(row.text, unique, true, JsonKeys::Unique);
        EXPECT_EQ(read.end, row.unique);
        KeyCounter repeatable;
        EXPECT_EQ(read_json_events(row.text, repeatable).end, JsonEnd::Complete);
        if (row.unique == JsonEnd::RepeatedKey) {
            EXPECT_LT(unique.keys.size(), repeatable.keys.size());
        } else {
            EXPECT_EQ(unique.keys, repeatable.keys);
        }
    }
}

TEST(JsonEventKeys, TheStopIsPlacedJustAfterTheKey) {
    const std::string text = R"({"a":1,"a":2})";
    KeyCounter sink;
    const JsonRead read = read_json_events(text, sink, true, JsonKeys::Unique);
    ASSERT_EQ(read.end, JsonEnd::RepeatedKey);
    EXPECT_EQ(text.substr(0, read.offset), R"({"a":1,"a")");
    EXPECT_EQ(sink.keys, std::vector<std::string>{"a"});
}

}  // namespace
}  // namespace vorlamen::vault
