#pragma once

#include <optional>
#include <string>

#include "platform/testing/memory_secret_service.h"
#include "sync/account/device_sealer.h"

namespace vorlamen::sync::testing {

// The Secret Service sealer over keys in this object's map: seals and opens as the real one does,
// and can be told to answer as a missing or locked keyring (`Unavailable`) or a refusing one
// (`Failed`).
class MemorySealer final : public DeviceSealer {
  public:
    explicit MemorySealer(platform::RandomSource& random = platform::system_random())
        : sealer_(keys_, random) {}
    // Keys made in `scope`, as the program's sealer makes them in its data folder.
    explicit MemorySealer(std::string scope) : sealer_(keys_, std::move(scope)) {}

    // Every later call of the key store fails with `error`; std::nullopt answers again.
    void fail_with(std::optional<DeviceKeyError> error) {
        if (!error) {
            keys_.fail_with(std::nullopt);
        } else {
            keys_.fail_with(*error == DeviceKeyError::Unavailable
                                ? platform::SecretServiceError::Unavailable
                                : platform::SecretServiceError::Failed);
        }
    }
    platform::testing::MemorySecretService& keys() noexcept { return keys_; }

    std::expected<vault::Bytes, DeviceKeyError> create_key() override {
        return sealer_.create_key();
    }
    std::expected<vault::Bytes, DeviceKeyError> seal(vault::ByteView key_text,
                                                     vault::ByteView plaintext) override {
        return sealer_.seal(key_text, plaintext);
    }
    std::expected<vault::SecretBytes, DeviceKeyError> open(vault::ByteView key_text,
                                                           vault::ByteView sealed) override {
        return sealer_.open(key_text, sealed);
    }
    void forget_key(vault::ByteView key_text) noexcept override { sealer_.forget_key(key_text); }

  private:
    platform::testing::MemorySecretService keys_;
    SecretServiceSealer sealer_;
};

}  // namespace vorlamen::sync::testing
