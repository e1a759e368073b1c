/*
 * Checks the sentence shown for an account failure, in English and Brazilian Portuguese. A table
 * pairs a failure with its two sentences, and one loop asks for the text twice per row, changing
 * the current locale in between. That locale is state shared beyond the test body, so the fixture
 * puts it back to English when the test ends. Failures that carry a server code are told apart by
 * the exact text of the code.
 */
#include "account/unlock/auth_error_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/i18n/translate.h"

namespace vorlamen {
namespace {

using Kind = sync::AccountErrorKind;

// One failure and the full sentence expected in either language; `name` only labels the row in a
// failed check.
struct Row {
    const char* name;
    Kind error;
    std::string en;
    std::string pt_br;
};

// Resets the locale in the destructor, which also runs after a failed check, so a later test in
// the same process doesn't start in Portuguese.
class AuthErrorText : public ::testing::Test {
  protected:
    ~AuthErrorText() override { i18n::set_current_locale("en"); }
};

// The sentences are compared as whole strings, byte for byte, so a changed accent, full stop or
// space fails the row. A new wording has to be entered here in both languages.
TEST_F(AuthErrorText, GivesEachFailureItsSentenceInBothLanguages) {
    // Both device key errors share one sentence. A server code without a sentence of its own falls
    // back to the general refusal, and so do near misses: `Invalid_code` and `invalid_code ` are
    // not taken for `invalid_code`.
    const std::vector<Row> rows = {
        {"offline", Kind::Offline{},
         "Couldn't reach the Vorlamen server. Check your connection and try again.",
         "Não foi possível conectar ao servidor do Vorlamen. Verifique sua conexão e tente de "
         "novo."},
        {"device keys unavailable", Kind::DeviceKeys{sync::DeviceKeyError::Unavailable},
         "The system keyring couldn't protect this device's keys. Try again.",
         "O chaveiro do sistema não conseguiu proteger as chaves deste dispositivo. Tente de "
         "novo."},
        {"device keys failed", Kind::DeviceKeys{sync::DeviceKeyError::Failed},
         "The system keyring couldn't protect this device's keys. Try again.",
         "O chaveiro do sistema não conseguiu proteger as chaves deste dispositivo. Tente de "
         "novo."},
        {"weak password", Kind::WeakPassword{},
         "The master password is easy to guess. Use at least 10 characters and avoid sequences and "
         "common passwords.",
         "A senha mestra é fácil de adivinhar. Use pelo menos 10 caracteres e evite sequências e "
         "senhas comuns."},
        {"wrong password", Kind::WrongPassword{}, "Wrong master password.",
         "Senha mestra incorreta."},
        {"internal", Kind::Internal{}, "Something went wrong. Try again.",
         "Algo deu errado. Tente de novo."},
        {"no recovery", Kind::Server{"no_recovery"},
         "No recovery is waiting for this account. Start one again.",
         "Nenhuma recuperação está aguardando para esta conta. Comece de novo."},
        {"invalid code", Kind::Server{"invalid_code"}, "Wrong or expired code.",
         "Código incorreto ou expirado."},
        {"rate limited", Kind::Server{"rate_limited"},
         "Too many attempts. Wait a few minutes and try again.",
         "Tentativas demais. Aguarde alguns minutos e tente de novo."},
        {"account exists", Kind::Server{"account_exists"},
         "There is already an account with this e-mail.", "Já existe uma conta com este e-mail."},
        {"recovery waiting", Kind::Server{"recovery_waiting"},
         "The wait isn't over yet. Try again when it is.",
         "A espera ainda não terminou. Tente de novo quando terminar."},
        {"invalid credentials", Kind::Server{"invalid_credentials"},
         "Wrong e-mail, account key or master password.",
         "E-mail, chave da conta ou senha mestra incorretos."},
        {"other code", Kind::Server{"device_revoked"}, "The server refused the request. Try again.",
         "O servidor recusou a solicitação. Tente de novo."},
        {"code in another case", Kind::Server{"Invalid_code"},
         "The server refused the request. Try again.",
         "O servidor recusou a solicitação. Tente de novo."},
        {"code with a trailing space", Kind::Server{"invalid_code "},
         "The server refused the request. Try again.",
         "O servidor recusou a solicitação. Tente de novo."},
        {"client-made code", Kind::Server{"invalid_response"},
         "The server refused the request. Try again.",
         "O servidor recusou a solicitação. Tente de novo."},
    };
    for (const Row& row : rows) {
        // Without the trace a failed check would show the texts but not which row they came from.
        SCOPED_TRACE(row.name);
        i18n::set_current_locale("en");
        EXPECT_EQ(auth_error_text(row.error), row.en);
        // The language is read when the text is asked for, not when the failure was made.
        i18n::set_current_locale("pt-BR");
        EXPECT_EQ(auth_error_text(row.error), row.pt_br);
    }
}

}  // namespace
}  // namespace vorlamen
