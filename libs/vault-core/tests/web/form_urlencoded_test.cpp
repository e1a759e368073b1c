/*
 * Checks both directions of the form encoding: text is parsed to name and value pairs, and pairs
 * are written back to text. A round trip joins the two, and a second parser, whose values are read
 * through view(), is compared with the plain one pair by pair.
 */
#include <gtest/gtest.h>

#include "vault/web/url.h"

namespace vorlamen::vault {
namespace {

// Expected pairs and texts are Node 20's URLSearchParams on the same input.
TEST(FormUrlencoded, ParsesPairs) {
    struct Row {
        const char* name;
        std::string text;
        FormPairs pairs;
    };
    // A bad escape such as %zz stays as written. Bytes that are not UTF-8 after decoding become
    // U+FFFD, the bytes EF BF BD.
    const Row rows[] = {
        {"plus and bad escape", "a=b+c&%41=%zz", {{"a", "b c"}, {"A", "%zz"}}},
        {"empty name, no value, second equals", "=x&y&a=b=c", {{"", "x"}, {"y", ""}, {"a", "b=c"}}},
        {"empty sequences skipped", "&&a=1&&", {{"a", "1"}}},
        {"ill-formed UTF-8 after decoding",
         "%e2%82%ac=%FF&%C3",
         {{"\xE2\x82\xAC", "\xEF\xBF\xBD"}, {"\xEF\xBF\xBD", ""}}},
        {"leading question mark kept", "?a=1", {{"?a", "1"}}},
        {"empty text", "", {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(parse_form_urlencoded(row.text), row.pairs);
    }
}

TEST(FormUrlencoded, SerialisesPairs) {
    const FormPairs pairs{{"a b", "c+d"},
                          {"*-._~!", "\xC3\xA9\xE2\x82\xAC"},
                          {"", "="},
                          {"x&y", "1%2"},
                          {"bad", "\xFF"}};
    EXPECT_EQ(serialize_form_urlencoded(pairs),
              "a+b=c%2Bd&*-._%7E%21=%C3%A9%E2%82%AC&=%3D&x%26y=1%252&bad=%EF%BF%BD");
    EXPECT_EQ(serialize_form_urlencoded({}), "");

    // The last pair is left out because its byte FF is written as U+FFFD and could not come back
    // unchanged.
    FormPairs valid(pairs.begin(), pairs.end() - 1);
    EXPECT_EQ(parse_form_urlencoded(serialize_form_urlencoded(valid)), valid);
}

// The wiping reader decodes exactly as the plain one.
TEST(FormUrlencoded, SecretReaderAgreesWithPlainReader) {
    const std::string texts[] = {
        "secret=JBSWY3DP&issuer=A+B",
        "a=b+c&%41=%zz&=x&y",
        "k=%FF%C3&k=%e2%82%ac",
        "",
    };
    for (const auto& text : texts) {
        SCOPED_TRACE(text);
        const FormPairs plain = parse_form_urlencoded(text);
        const auto secret = parse_form_urlencoded_secret(text);
        // Fatal, so that the loop never indexes past a shorter result.
        ASSERT_EQ(secret.size(), plain.size());
        for (std::size_t i = 0; i < plain.size(); ++i) {
            EXPECT_EQ(secret[i].name, plain[i].first);
            EXPECT_EQ(secret[i].value.view(), plain[i].second);
        }
    }
}

}  // namespace
}  // namespace vorlamen::vault
