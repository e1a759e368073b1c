/*
 * Stands in for a real key protector, so that an unlock can be tested without a real prompt. A
 * test sets `enrolled`, `refusal` and `answer` before the call and reads the recorded vectors
 * after it. What `open` gives depends on `answer`, not on the sealed bytes it was handed.
 */
#pragma once

// A quick-unlock protector whose enrolment and answers a test sets, recording the prompts it was
// shown.

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "sync/account/quick_unlock.h"

namespace vorlamen::testing {

class FakeProtector final : public sync::QuickUnlockProtector {
  public:
    std::optional<vault::Bytes> enrollment() override { return enrolled; }
    std::expected<vault::Bytes, sync::QuickUnlockRefused> create_key() override {
        return vault::Bytes{1, 2, 3, 4};
    }
    std::expected<vault::Bytes, sync::QuickUnlockRefused> seal(vault::ByteView,
                                                               vault::ByteView plaintext) override {
        return vault::Bytes(plaintext.begin(), plaintext.end());
    }
    std::expected<vault::SecretBytes, sync::QuickUnlockRefused> open(
        vault::ByteView key, vault::ByteView sealed, std::string_view prompt) override {
        // Recorded before the refusal is looked at, so a refused prompt counts as shown.
        prompts.emplace_back(prompt);
        opened_keys.emplace_back(key.begin(), key.end());
        opened_sealed.emplace_back(sealed.begin(), sealed.end());
        // Asks whether a refusal is set, not what it is: `refusal = 0` still refuses, with code 0.
        if (refusal) {
            return std::unexpected(sync::QuickUnlockRefused{*refusal});
        }
        return vault::SecretBytes(answer);
    }
    void discard(vault::ByteView) noexcept override { ++discarded; }

    // Five bytes, so their base64 `ZW5yb2w=` ends in padding.
    std::optional<vault::Bytes> enrolled = vault::Bytes{'e', 'n', 'r', 'o', 'l'};
    std::optional<std::uint8_t> refusal;
    vault::Bytes answer;
    std::vector<std::string> prompts;
    std::vector<vault::Bytes> opened_keys;
    std::vector<vault::Bytes> opened_sealed;
    int discarded = 0;
};

}  // namespace vorlamen::testing
