/*
 * Checks which message key and which text an account error is shown with, in English and in
 * Portuguese. The first test pairs errors with an exact key and wording. The second takes the
 * expected text from the Portuguese table and so checks the lookup rather than the wording, apart
 * from one sentence written out in full. The current locale is shared between tests, so the
 * fixture sets it back to English after each one.
 */
#include "account/error_text.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/i18n/translate.h"

namespace vorlamen {
namespace {

using Kind = sync::AccountErrorKind;

class ErrorTextTest : public ::testing::Test {
  protected:
    // error_message_text() takes no locale and follows the current one. If a test left pt-BR set,
    // the English texts expected elsewhere would no longer match.
    void TearDown() override { i18n::set_current_locale("en"); }
};

TEST_F(ErrorTextTest, KeysAndEnglishTexts) {
    struct Row {
        const char* name;
        Kind error;
        std::string_view key;
        std::string_view text;
    };
    // Server codes match whole and by case. "RATE_LIMITED", the shortened "rate_limite" and
    // "rate_limited_rate_lim", which begins with a known code, all fall back to errors.server. The
    // last has 21 bytes, one more than the longest codes here with a text of their own, such as
    // "removed_without_code" with 20. Both device key errors share one text, and a weak password
    // gets the internal error's text.
    const Row rows[] = {
        {"not synced", Kind::Server{"not_synced"}, "sharing.notSyncedYet",
         "This item is still on its way to the server. Try again in a moment."},
        {"rate limited", Kind::Server{"rate_limited"}, "errors.rateLimited",
         "Too many attempts. Wait a few minutes and try again."},
        {"keys changed", Kind::Server{"keys_changed"}, "errors.keysChanged",
         "This person's keys changed. Check the safety code with them before sharing."},
        {"invalid grantee", Kind::Server{"invalid_grantee"}, "errors.cantShare",
         "This item can't be shared with that account."},
        {"invalid request", Kind::Server{"invalid_request"}, "backup.invalidEmail",
         "Check the e-mail and try again."},
        {"code unconfirmed", Kind::Server{"code_unconfirmed"}, "backup.newCodeUnconfirmed",
         "Couldn't confirm the new code. Make another one to be sure."},
        {"too many invitations", Kind::Server{"too_many_invitations"}, "backup.tooManyInvitations",
         "Too many invitations are waiting on this item. Cancel one before inviting someone "
         "else."},
        {"removed without code", Kind::Server{"removed_without_code"}, "backup.removedWithoutCode",
         "The person was removed, but the new code wasn't made. Try again."},
        {"capitals", Kind::Server{"RATE_LIMITED"}, "errors.server",
         "The server refused the request. Try again."},
        {"empty code", Kind::Server{""}, "errors.server",
         "The server refused the request. Try again."},
        {"21 bytes", Kind::Server{"rate_limited_rate_lim"}, "errors.server",
         "The server refused the request. Try again."},
        {"prefix only", Kind::Server{"rate_limite"}, "errors.server",
         "The server refused the request. Try again."},
        {"invalid response", Kind::Server{"invalid_response"}, "errors.server",
         "The server refused the request. Try again."},
        {"offline", Kind::Offline{}, "errors.offline",
         "Couldn't reach the Vorlamen server. Check your connection and try again."},
        {"device keys unavailable", Kind::DeviceKeys{sync::DeviceKeyError::Unavailable},
         "errors.deviceKeysWindows",
         "The system keyring couldn't protect this device's keys. Try again."},
        {"device keys failed", Kind::DeviceKeys{sync::DeviceKeyError::Failed},
         "errors.deviceKeysWindows",
         "The system keyring couldn't protect this device's keys. Try again."},
        {"weak password", Kind::WeakPassword{}, "errors.internal",
         "Something went wrong. Try again."},
        {"wrong password", Kind::WrongPassword{}, "errors.wrongPassword", "Wrong master password."},
        {"internal", Kind::Internal{}, "errors.internal", "Something went wrong. Try again."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The key is compared as well as the text, because two keys with the same wording could
        // not be told apart by text alone.
        EXPECT_EQ(error_message_key(row.error).view(), row.key);
        EXPECT_EQ(error_message_text(row.error), row.text);
    }
}

// Goes through the errors whose texts must exist in Portuguese. "other" stands for a server code
// without a text of its own.
TEST_F(ErrorTextTest, PortugueseTextsComeFromThePortugueseTable) {
    i18n::set_current_locale("pt-BR");
    const std::vector<Kind> errors = {
        Kind::Server{"not_synced"},
        Kind::Server{"rate_limited"},
        Kind::Server{"keys_changed"},
        Kind::Server{"invalid_grantee"},
        Kind::Server{"invalid_request"},
        Kind::Server{"code_unconfirmed"},
        Kind::Server{"too_many_invitations"},
        Kind::Server{"removed_without_code"},
        Kind::Server{"other"},
        Kind::Offline{},
        Kind::DeviceKeys{sync::DeviceKeyError::Failed},
        Kind::WrongPassword{},
        Kind::Internal{},
    };
    for (const Kind& error : errors) {
        SCOPED_TRACE(error.debug());
        const std::string_view key = error_message_key(error).view();
        const auto portuguese = i18n::translate_for_locale("pt-BR", key);
        // A key that the Portuguese table lacks stops the test here, before the optional is
        // dereferenced below.
        ASSERT_TRUE(portuguese.has_value());
        // A text equal to the English one would mean that the entry was never translated or that
        // the lookup fell back to English.
        EXPECT_NE(portuguese, i18n::translate_for_locale("en", key));
        EXPECT_EQ(error_message_text(error), *portuguese);
    }
    // The loop would accept whatever the table says, so one sentence is written out to pin the
    // real wording, accented letters included.
    EXPECT_EQ(error_message_text(Kind::Offline{}),
              "Não foi possível conectar ao servidor do Vorlamen. Verifique sua conexão e tente "
              "de novo.");
}

}  // namespace
}  // namespace vorlamen
