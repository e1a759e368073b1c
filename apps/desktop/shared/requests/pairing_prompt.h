#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <string>

#include "framework/app_context.h"

namespace vorlamen::command {

// A browser extension's request to connect, as the main thread shows it: the name the extension
// sent (as received), its confirmation code and the request's number.
struct PairingPrompt {
    std::string client;
    std::string code;
    std::uint32_t request_id = 0;
    friend bool operator==(const PairingPrompt&, const PairingPrompt&) = default;
};

// The pairing request waiting for the user, if any.
struct ShownPairingPrompt {
    std::optional<PairingPrompt> prompt;
};

// Replaces `ShownPairingPrompt` (none withdraws the prompt) and notifies.
void set_shown_pairing_prompt(framework::AppContext& context, std::optional<PairingPrompt> prompt);

// What the prompt shows of a waiting request.
struct PendingPairingText {
    QString code;     // the code in two halves, the first ceil(n / 2) code points, one space
    QString browser;  // the extension's name, or "your browser" for a blank one
    friend bool operator==(const PendingPairingText&, const PendingPairingText&) = default;
};

// The code cut in two halves by code points (never inside one), joined by one space: "123456"
// shows "123 456", "12345" shows "123 45". Invalid UTF-8 is shown with replacement characters.
[[nodiscard]] QString split_pairing_code(const std::string& code);

// The prompt's texts while a request waits; none without one. A name that holds only Unicode
// White_Space characters (or nothing) gives the translation of "pairing.unknownBrowser".
[[nodiscard]] std::optional<PendingPairingText> pending_pairing_text(
    const framework::AppGlobals& globals);

// Where the answers to a pairing request go: the browser bridge implements it.
class PairingAnswers {
  public:
    virtual ~PairingAnswers() = default;
    // Answers the request shown as `request_id`: `accept` connects the extension.
    virtual void answer_pairing(std::uint32_t request_id, bool accept) = 0;
};

// The bridge's answerer while one is installed; absent: nothing is answered.
struct PairingAnswerer {
    PairingAnswers* answers = nullptr;
};

// Answers the shown request through the installed `PairingAnswerer` and clears
// `ShownPairingPrompt`. Nothing happens without a shown request or an answerer.
void answer_shown_pairing(framework::AppContext& context, bool accept);

}  // namespace vorlamen::command
