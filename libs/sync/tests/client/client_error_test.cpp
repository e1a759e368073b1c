/*
 * Checks the display text of message() and the debug text of debug() for ClientError. The first
 * test compares both with literal texts from a table, the second passes vault errors through and
 * compares them with what the inner error itself says, and the third covers characters that need
 * escaping inside quotes.
 */
#include "sync/client/client_error.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace vorlamen::sync {
namespace {

// The same id as person_text, which prints the bytes as lowercase hex in groups of 4, 2, 2, 2 and
// 6 bytes: 0x4E, 0x5F becomes "4e5f" and 0x40, 0x71 becomes "4071". Change both together, or the
// KeysChanged and Unverified rows fail.
constexpr vault::IdBytes person{0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F, 0x40, 0x71,
                                0x82, 0x93, 0xA4, 0xB5, 0xC6, 0xD7, 0xE8, 0xF9};
constexpr const char* person_text = "0a1b2c3d-4e5f-4071-8293-a4b5c6d7e8f9";

TEST(ClientError, DisplayAndDebugTexts) {
    struct Row {
        const char* name;
        ClientError error;
        std::string display;
        std::string debug;
    };
    const std::vector<Row> rows = {
        {"api", ClientError::Api{404, "not_found"}, "the server answered 404: not_found",
         R"(Api { status: 404, code: "not_found" })"},
        {"api with an empty code", ClientError::Api{400, ""},
         "the server answered 400: ", R"(Api { status: 400, code: "" })"},
        {"network", ClientError::Network{"Couldn't connect to server"},
         "could not reach the server: Couldn't connect to server",
         R"(Network("Couldn't connect to server"))"},
        {"invalid response", ClientError::InvalidResponse{}, "the server sent an invalid answer",
         "InvalidResponse"},
        {"weak kdf", ClientError::WeakKdf{}, "the server's key derivation parameters are too weak",
         "WeakKdf"},
        {"keys changed", ClientError::KeysChanged{person},
         std::string("the keys of ") + person_text + " changed",
         std::string("KeysChanged(") + person_text + ")"},
        {"unverified", ClientError::Unverified{person},
         std::string("the safety code of ") + person_text + " wasn't compared",
         std::string("Unverified(") + person_text + ")"},
        {"closed", ClientError::Closed{}, "the vault was closed", "Closed"},
        {"vault", vault::VaultError(vault::VaultErrorKind::WrongPassword), "wrong master password",
         "Vault(WrongPassword)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.error.message(), row.display);
        EXPECT_EQ(row.error.debug(), row.debug);
    }
}

TEST(ClientError, VaultErrorsKeepTheirOwnText) {
    for (const vault::VaultError& inner : std::initializer_list<vault::VaultError>{
             vault::VaultErrorKind::Corrupted, vault::VaultErrorKind::Locked,
             vault::VaultErrorKind::StaleVersion, vault::VaultErrorKind::Random}) {
        // Copy-initialisation on purpose: it compiles only while a VaultError converts to a
        // ClientError without a cast.
        const ClientError error = inner;
        SCOPED_TRACE(inner.debug());
        // Fatal, because get_if below is dereferenced and gives no value to compare when another
        // kind is held.
        ASSERT_TRUE(error.is<vault::VaultError>());
        EXPECT_EQ(error.message(), inner.message());
        EXPECT_EQ(*error.get_if<vault::VaultError>(), inner);
    }
}

TEST(ClientError, DebugTextEscapesWhatItQuotes) {
    // The text holds two quotes, one newline and one backslash. The raw string below expects a
    // backslash before each quote, the newline as the two characters \n, and the backslash
    // doubled.
    const ClientError error = ClientError::Network{"a \"b\"\n\\"};
    EXPECT_EQ(error.debug(), R"(Network("a \"b\"\n\\"))");
}

}  // namespace
}  // namespace vorlamen::sync
