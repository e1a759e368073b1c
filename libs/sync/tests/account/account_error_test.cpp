/*
 * Checks how low-level failures become an AccountErrorKind: its debug text, its equality, and the
 * mapping from client and vault errors. The tables pair an input with the expected kind and the
 * exact stderr text, so a reworded, missing or extra log line fails a row. The conversions are
 * called directly, without a server or device. Stderr is captured around a single conversion,
 * which ties the text to that input.
 */
#include "sync/account/account_error.h"

#include <gtest/gtest.h>

#include <string>
#include <system_error>
#include <vector>

namespace vorlamen::sync {
namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

TEST(AccountErrorKind, DebugTexts) {
    struct Row {
        // A bare DeviceKeyError converts implicitly to this type, so the Unavailable row goes in
        // through the conversion and the Failed row through the explicit DeviceKeys wrapper.
        AccountErrorKind error;
        std::string debug;
    };
    const std::vector<Row> rows = {
        {AccountErrorKind::Server{"device_revoked"}, R"(Server("device_revoked"))"},
        {AccountErrorKind::Server{"a \"b\"\n\\"}, R"(Server("a \"b\"\n\\"))"},
        {AccountErrorKind::Server{""}, R"(Server(""))"},
        {AccountErrorKind::Offline{}, "Offline"},
        {DeviceKeyError::Unavailable, "DeviceKeys(Unavailable)"},
        {AccountErrorKind::DeviceKeys{DeviceKeyError::Failed}, "DeviceKeys(Failed)"},
        {AccountErrorKind::WeakPassword{}, "WeakPassword"},
        {AccountErrorKind::WrongPassword{}, "WrongPassword"},
        {AccountErrorKind::Internal{}, "Internal"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.error.debug(), row.debug);
    }
    // Both ways of building the kind must compare equal. The next check shows that equality also
    // looks at the inner error, not just at which alternative is held.
    EXPECT_EQ(AccountErrorKind(DeviceKeyError::Failed),
              AccountErrorKind(AccountErrorKind::DeviceKeys{DeviceKeyError::Failed}));
    EXPECT_NE(AccountErrorKind(DeviceKeyError::Failed),
              AccountErrorKind(DeviceKeyError::Unavailable));
}

TEST(AccountErrorKind, ClientErrorsMapWithTheirLogLines) {
    const vault::IdBytes person{1, 2, 3};
    struct Row {
        const char* name;
        ClientError error;
        AccountErrorKind expected;
        // The complete stderr text, final newline included. Empty means that the conversion must
        // log nothing.
        std::string log;
    };
    // Several causes collapse into "invalid_response", so the log line is all that tells them
    // apart afterwards. Api keeps only its code: 401 and 403 with "unauthorized" give equal kinds.
    const std::vector<Row> rows = {
        {"api keeps the code, drops the status", ClientError::Api{401, "unauthorized"},
         AccountErrorKind::Server{"unauthorized"}, ""},
        {"api with another status", ClientError::Api{403, "unauthorized"},
         AccountErrorKind::Server{"unauthorized"}, ""},
        {"network", ClientError::Network{"Couldn't connect to server"}, AccountErrorKind::Offline{},
         "vorlamen: could not reach the server: Couldn't connect to server\n"},
        {"keys changed", ClientError::KeysChanged{person}, AccountErrorKind::Server{"keys_changed"},
         ""},
        {"invalid response", ClientError::InvalidResponse{},
         AccountErrorKind::Server{"invalid_response"},
         "vorlamen: server error: the server sent an invalid answer\n"},
        {"weak kdf", ClientError::WeakKdf{}, AccountErrorKind::Server{"invalid_response"},
         "vorlamen: server error: the server's key derivation parameters are too weak\n"},
        {"unverified", ClientError::Unverified{person},
         AccountErrorKind::Server{"invalid_response"},
         "vorlamen: server error: " + ClientError(ClientError::Unverified{person}).message() +
             "\n"},
        {"closed", ClientError::Closed{}, AccountErrorKind::Server{"invalid_response"},
         "vorlamen: server error: the vault was closed\n"},
        {"vault", vault::VaultError(vault::VaultErrorKind::Corrupted),
         AccountErrorKind::Server{"invalid_response"},
         "vorlamen: server error: " +
             vault::VaultError(vault::VaultErrorKind::Corrupted).message() + "\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // GoogleTest allows one stderr capture at a time, so it is closed again before the next
        // row starts its own.
        CaptureStderr();
        const AccountErrorKind kind = client_error_code(row.error);
        const std::string log = GetCapturedStderr();
        EXPECT_EQ(kind, row.expected) << kind.debug();
        EXPECT_EQ(log, row.log);
    }
}

TEST(AccountErrorKind, VaultErrorsMapWithTheirLogLines) {
    CaptureStderr();
    EXPECT_EQ(vault_error_kind(vault::VaultErrorKind::WrongPassword),
              AccountErrorKind(AccountErrorKind::WrongPassword{}));
    EXPECT_EQ(GetCapturedStderr(), "");

    // Built from a system error code instead of a VaultErrorKind, to show that I/O failures also
    // end as Internal with their message logged.
    const vault::VaultError io(std::make_error_code(std::errc::permission_denied));
    for (const vault::VaultError& error :
         {vault::VaultError(vault::VaultErrorKind::NotAVault),
          vault::VaultError(vault::VaultErrorKind::WrongKey), io}) {
        SCOPED_TRACE(error.debug());
        CaptureStderr();
        EXPECT_EQ(vault_error_kind(error), AccountErrorKind(AccountErrorKind::Internal{}));
        EXPECT_EQ(GetCapturedStderr(), "vorlamen: vault error: " + error.message() + "\n");
    }
}

}  // namespace
}  // namespace vorlamen::sync
