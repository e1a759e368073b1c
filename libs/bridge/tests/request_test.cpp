/*
 * Checks how the text of a bridge call is read into a typed request, and which texts are refused.
 * A table of edge cases gives either the exact call or a refusal. Round trips then write a sample
 * of each method by name and by position and read it back, so the writer and the reader have to
 * agree. Further tests pin the depth limit and the numbers behind some names, and the last one
 * reads a folder of stored inputs whose file names carry the expected outcome.
 */
#include "bridge/request.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "bridge/testing/request_writer.h"

namespace vorlamen::bridge {
namespace {

struct ReadCase {
    std::string_view text;
    std::optional<BridgeCall> expected;  // none: the call is refused
};

// Takes the variant, so a row can pass the plain request struct and have it converted.
BridgeCall call(std::uint32_t id, BridgeRequest request) {
    return {id, std::move(request)};
}

CheckLoginRequest check_login(std::string url, std::string username, std::string_view password) {
    return {std::move(url), std::move(username), vault::SecretString(password)};
}

// Keys may come in any order and spaces may surround the object, but nothing else may follow it.
// The id has to be a plain whole number: 4294967295 is read, while 4294967296, -1, 1.0, 1e0 and
// "1" are refused. The method is an exact name or a position, so "search" and 1 both give a
// search, while "Search" and 22 are refused. The id, the method and the fields it uses may appear
// only once, wherever the method stands. Other keys are skipped, even when repeated, such as query
// in a fill call.
TEST(ReadBridgeCall, EdgeCases) {
    // An optional value such as rpId may be missing or null, but url and allow may not be null. A
    // field that needs an index is an object: {"url":0} is read, "url" is not. One without an
    // index is a bare name or an object holding null or {}, so "cardNumber" and {"username":null}
    // are read, but {"pin":0} is not. Password options are a list of exactly six values or an
    // object with all six names: five or seven values fail, and so does an object without
    // avoidAmbiguous.
    const std::vector<ReadCase> cases = {
        {R"({"id":1,"method":"status"})", call(1, StatusRequest{})},
        {R"({"method":"status","extra":[1,2],"id":1})", call(1, StatusRequest{})},
        {R"(  {"id":1,"method":"status"} )", call(1, StatusRequest{})},
        {R"({"id":2,"query":"bank","method":"search"})", call(2, SearchRequest{"bank"})},
        {R"({"id":3,"method":"search"})", std::nullopt},
        {R"({"id":3,"method":"Search","query":"x"})", std::nullopt},
        {R"({"id":4,"method":1,"query":"x"})", call(4, SearchRequest{"x"})},
        {R"({"id":4,"method":22,"query":"x"})", std::nullopt},
        {R"({"id":4,"method":-1,"query":"x"})", std::nullopt},
        {R"({"id":4,"method":1.0,"query":"x"})", std::nullopt},
        {R"({"id":4,"method":true})", std::nullopt},
        {R"({"id":4,"method":"status","method":"status"})", std::nullopt},
        {R"({"id":4294967295,"method":"status"})", call(4294967295U, StatusRequest{})},
        {R"({"id":4294967296,"method":"status"})", std::nullopt},
        {R"({"id":-1,"method":"status"})", std::nullopt},
        {R"({"id":1.0,"method":"status"})", std::nullopt},
        {R"({"id":1e0,"method":"status"})", std::nullopt},
        {R"({"id":"1","method":"status"})", std::nullopt},
        {R"({"method":"status"})", std::nullopt},
        {R"({"id":1,"id":1,"method":"status"})", std::nullopt},
        {R"({"id":1})", std::nullopt},
        {R"({"id":5,"method":"passkey_find","url":"u","allow":[]})",
         call(5, PasskeyFindRequest{"u", std::nullopt, {}})},
        {R"({"id":5,"method":"passkey_find","url":"u","rpId":null,"allow":["a","b"]})",
         call(5, PasskeyFindRequest{"u", std::nullopt, {"a", "b"}})},
        {R"({"id":5,"method":"passkey_find","url":"u","rpId":"x.com","allow":[]})",
         call(5, PasskeyFindRequest{"u", "x.com", {}})},
        {R"({"id":5,"method":"passkey_find","url":"u","allow":null})", std::nullopt},
        {R"({"id":5,"method":"passkey_find","url":"u","allow":["a",1]})", std::nullopt},
        {R"({"id":5,"method":"passkey_find","url":"u","allow":[["a"]]})", std::nullopt},
        {R"({"id":6,"method":"save_code","url":"u","link":"otpauth://x"})", std::nullopt},
        {R"({"id":6,"method":"save_code","url":"u","link":"l","replace":"true"})", std::nullopt},
        {R"({"id":6,"method":"save_code","url":"u","link":"l","replace":true})",
         call(6, SaveCodeRequest{"u", vault::SecretString("l"), std::nullopt, true})},
        {R"({"id":6,"method":"save_code","url":"u","link":"l","item":null,"replace":false})",
         call(6, SaveCodeRequest{"u", vault::SecretString("l"), std::nullopt, false})},
        {R"({"id":6,"method":"save_code","url":"u","link":"l","item":"i","replace":false})",
         call(6, SaveCodeRequest{"u", vault::SecretString("l"), "i", false})},
        {R"({"id":7,"method":"check_login","url":"u","userName":"a","password":"p"})",
         std::nullopt},
        {R"({"id":7,"method":"check_login","url":"u","username":"a","password":"p"})",
         call(7, check_login("u", "a", "p"))},
        {R"({"id":7,"username":"a","password":"p","url":"u","method":"check_login"})",
         call(7, check_login("u", "a", "p"))},
        {R"({"id":7,"method":"check_login","url":null,"username":"a","password":"p"})",
         std::nullopt},
        {R"({"id":8,"method":"fill","item":"i","item":"i","url":"u"})", std::nullopt},
        {R"({"id":8,"item":"i","item":"i","url":"u","method":"fill"})", std::nullopt},
        {R"({"id":8,"method":"fill","item":"i","url":"u","x":1,"x":{"y":[]}})",
         call(8, FillRequest{"i", "u"})},
        {R"({"id":8,"method":"fill","item":"i","url":"u","query":1,"query":2})",
         call(8, FillRequest{"i", "u"})},
        {R"({"id":8,"query":1,"query":[2],"item":"i","url":"u","method":"fill"})",
         call(8, FillRequest{"i", "u"})},
        {R"({"id":8,"method":"status","query":{"deep":[[[1]]]},"allow":1})",
         call(8, StatusRequest{})},
        {R"({"id":9,"method":"copy_field","item":"i","field":"url"})", std::nullopt},
        {R"({"id":9,"method":"copy_field","item":"i","field":{"url":0}})",
         call(9, CopyFieldRequest{"i", {BridgeFieldKind::Url, 0}})},
        {R"({"id":9,"method":"copy_field","item":"i","field":{"custom":3}})",
         call(9, CopyFieldRequest{"i", {BridgeFieldKind::Custom, 3}})},
        {R"({"id":9,"method":"copy_field","item":"i","field":{"username":null}})",
         call(9, CopyFieldRequest{"i", {BridgeFieldKind::Username, 0}})},
        {R"({"id":9,"method":"copy_field","item":"i","field":{"pin":{}}})",
         call(9, CopyFieldRequest{"i", {BridgeFieldKind::Pin, 0}})},
        {R"({"id":9,"method":"copy_field","item":"i","field":"cardNumber"})",
         call(9, CopyFieldRequest{"i", {BridgeFieldKind::CardNumber, 0}})},
        {R"({"id":9,"method":"copy_field","item":"i","field":{"pin":{"a":1}}})", std::nullopt},
        {R"({"id":9,"method":"copy_field","item":"i","field":{"pin":0}})", std::nullopt},
        {R"({"id":9,"method":"copy_field","item":"i","field":{}})", std::nullopt},
        {R"({"id":9,"method":"copy_field","item":"i","field":{"url":0,"custom":1}})", std::nullopt},
        {R"({"id":9,"method":"copy_field","item":"i","field":{"url":-1}})", std::nullopt},
        {R"({"id":9,"method":"copy_field","item":"i","field":{"url":4294967296}})", std::nullopt},
        {R"({"id":9,"method":"copy_field","item":"i","field":{"url":"0"}})", std::nullopt},
        {R"({"id":9,"method":"copy_field","item":"i","field":3})", std::nullopt},
        {R"({"id":9,"method":"copy_field","item":"i","field":"Username"})", std::nullopt},
        {R"({"id":9,"method":"copy_field","item":"i","field":{"nope":null}})", std::nullopt},
        {R"({"id":9,"method":"copy_field","item":"i","field":[]})", std::nullopt},
        {R"({"id":10,"method":"generate_password","options":[16,true,true,true,true,false]})",
         call(10, GeneratePasswordRequest{{16, true, true, true, true, false}})},
        {R"({"id":10,"method":"generate_password","options":[16,true,true,true,true]})",
         std::nullopt},
        {R"({"id":10,"method":"generate_password","options":[16,true,true,true,true,false,1]})",
         std::nullopt},
        {R"({"id":10,"method":"generate_password","options":[true,true,true,true,true,false]})",
         std::nullopt},
        {R"({"id":10,"method":"generate_password","options":{"length":8,"lowercase":true,)"
         R"("uppercase":false,"digits":true,"symbols":false,"avoidAmbiguous":true,"x":[1]}})",
         call(10, GeneratePasswordRequest{{8, true, false, true, false, true}})},
        {R"({"id":10,"method":"generate_password","options":{"length":8,"lowercase":true,)"
         R"("uppercase":false,"digits":true,"symbols":false}})",
         std::nullopt},
        {R"({"id":10,"method":"generate_password","options":{"length":-1,"lowercase":true,)"
         R"("uppercase":false,"digits":true,"symbols":false,"avoidAmbiguous":true}})",
         std::nullopt},
        {R"({"id":10,"method":"generate_password","options":{"length":8,"length":8,)"
         R"("lowercase":true,"uppercase":false,"digits":true,"symbols":false,)"
         R"("avoidAmbiguous":true}})",
         std::nullopt},
        {R"({"id":10,"method":"generate_password","options":"16"})", std::nullopt},
        {"", std::nullopt},
        {"[]", std::nullopt},
        {R"("status")", std::nullopt},
        {"1", std::nullopt},
        {R"({"id":1,"method":"status"} x)", std::nullopt},
        {R"({"id":1,"method":"status"}{})", std::nullopt},
        {R"({"id":1,"method":"status")", std::nullopt},
        {R"({"id":1,"method":"status",})", std::nullopt},
    };
    for (const ReadCase& row : cases) {
        SCOPED_TRACE(row.text);
        auto read = read_bridge_call(row.text);
        // Ends the test at the first mismatch, since *read below needs a value; later rows then
        // aren't tried.
        ASSERT_EQ(read.has_value(), row.expected.has_value());
        if (row.expected) {
            EXPECT_EQ(*read, *row.expected);
        }
    }
}

TEST(ReadBridgeCall, EveryMethodByNameAndPosition) {
    for (std::size_t i = 0; i < bridge_method_count; ++i) {
        BridgeRequest request = testing::sample_request(i);
        // The flag picks how the method is written: its name for false, its number for true. Both
        // texts have to read back as the same call.
        const std::string by_name = testing::write_bridge_call({7, request}, false);
        const std::string by_position = testing::write_bridge_call({7, request}, true);
        SCOPED_TRACE(by_name);
        auto read = read_bridge_call(by_name);
        ASSERT_TRUE(read.has_value()) << read.error().message;
        // The alternatives of BridgeRequest have to stand in the order of the method numbers,
        // since the variant's index is compared with i.
        EXPECT_EQ(read->request.index(), i);
        EXPECT_EQ(*read, (BridgeCall{7, request}));
        auto positional = read_bridge_call(by_position);
        ASSERT_TRUE(positional.has_value());
        EXPECT_EQ(*positional, (BridgeCall{7, request}));
    }
}

TEST(ReadBridgeCall, NestingFollowsTheReaderLimit) {
    // 127 levels in all are read, even inside a skipped value; the 128th fails.
    const auto nested = [](std::size_t arrays) {
        return R"({"id":1,"method":"status","x":)" + std::string(arrays, '[') +
               std::string(arrays, ']') + "}";
    };
    // The call's own object is one level, so 126 arrays make 127 levels, and 127 arrays make 128,
    // one too many.
    EXPECT_TRUE(read_bridge_call(nested(126)).has_value());
    EXPECT_FALSE(read_bridge_call(nested(127)).has_value());
}

// A caller may send a method by number, so these numbers are part of the protocol: moving a method
// would give a number already in use a new meaning. Names are matched with their case, so Status
// and URL are unknown.
TEST(ReadBridgeCall, NamesAndPositions) {
    EXPECT_EQ(method_by_name("passkey_create"), 21U);
    EXPECT_EQ(method_by_name("status"), 0U);
    const auto unknown = method_by_name("Status");
    ASSERT_FALSE(unknown.has_value());
    // The error for an unknown name has to mention a method that does exist.
    EXPECT_NE(unknown.error().message.find("passkey_create"), std::string::npos);
    // The lookup takes the bare name even for custom, which in a call is read only with an index
    // beside it.
    EXPECT_EQ(bridge_field_by_name("custom"), 25U);
    EXPECT_EQ(bridge_field_by_name("contactName"), 20U);
    EXPECT_FALSE(bridge_field_by_name("URL").has_value());
}

// The seeds of the fuzz target are the edge cases: each file's name says whether it reads.
TEST(ReadBridgeCall, SeedFilesSayWhetherTheyRead) {
    // The base path is a macro that the build has to define. If the folder isn't there,
    // directory_iterator throws, so the test fails and doesn't pass with nothing read.
    const std::filesystem::path folder =
        std::filesystem::path(VORLAMEN_BRIDGE_TEST_DATA) / "requests";
    std::size_t seen = 0;
    for (const auto& file : std::filesystem::directory_iterator(folder)) {
        // Binary, so the bytes are read as stored, with no line endings changed.
        std::ifstream in(file.path(), std::ios::binary);
        std::stringstream text;
        // An empty file inserts nothing and sets failbit on text, yet str() still gives the empty
        // string, which is then tried like the others.
        text << in.rdbuf();
        const std::string name = file.path().filename().string();
        SCOPED_TRACE(name);
        const bool reads = name.starts_with("reads-");
        // A name with neither prefix is a failure, so a misnamed seed can't slip through as one
        // that should be refused.
        ASSERT_TRUE(reads || name.starts_with("fails-"));
        EXPECT_EQ(read_bridge_call(text.str()).has_value(), reads);
        ++seen;
    }
    // An empty folder would leave the loop without a single check, and the test would pass for
    // nothing.
    EXPECT_NE(seen, 0U);
}

}  // namespace
}  // namespace vorlamen::bridge
