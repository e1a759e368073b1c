#pragma once

#include <algorithm>
#include <array>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/secret_service.h"

namespace vorlamen::platform::testing {

// Keys in a map of this object, for tests without a desktop session. It can be told to answer
// every call with an error, as a missing or locked keyring would, and to hold a secret of another
// length. Wipes its keys when they go.
class MemorySecretService final : public SecretService {
  public:
    ~MemorySecretService() override {
        for (auto& [id, key] : keys_) {
            std::fill(key.begin(), key.end(), std::uint8_t{0});
        }
    }

    // Every later call gives `error`; std::nullopt answers normally again.
    void fail_with(std::optional<SecretServiceError> error) {
        const std::lock_guard lock(mutex_);
        failure_ = error;
    }
    // The item of `key_id` then holds a secret of `size` bytes (not 32), which lookups refuse.
    void damage(const std::string& key_id) {
        const std::lock_guard lock(mutex_);
        damaged_[key_id] = true;
    }
    [[nodiscard]] std::size_t size() const {
        const std::lock_guard lock(mutex_);
        return keys_.size();
    }
    [[nodiscard]] bool holds(const std::string& key_id) const {
        const std::lock_guard lock(mutex_);
        return keys_.contains(key_id);
    }
    // A copy of the key of `key_id`, for tests that look for it elsewhere.
    [[nodiscard]] std::optional<std::array<std::uint8_t, secret_service_key_bytes>> key(
        const std::string& key_id) const {
        const std::lock_guard lock(mutex_);
        const auto found = keys_.find(key_id);
        if (found == keys_.end()) {
            return std::nullopt;
        }
        return found->second;
    }
    [[nodiscard]] int calls() const {
        const std::lock_guard lock(mutex_);
        return calls_;
    }

    // The scope the key of `key_id` was stored with; empty for none.
    [[nodiscard]] std::string scope_of(const std::string& key_id) const {
        const std::lock_guard lock(mutex_);
        const auto found = scopes_.find(key_id);
        return found == scopes_.end() ? std::string() : found->second;
    }

    std::expected<void, SecretServiceError> store(
        std::string_view key_id, std::span<const std::uint8_t, secret_service_key_bytes> key,
        std::string_view scope) override {
        const std::lock_guard lock(mutex_);
        ++calls_;
        if (failure_) {
            return std::unexpected(*failure_);
        }
        if (!is_secret_service_key_id(key_id)) {
            return std::unexpected(SecretServiceError::Failed);
        }
        auto& slot = keys_[std::string(key_id)];
        std::copy(key.begin(), key.end(), slot.begin());
        damaged_.erase(std::string(key_id));
        scopes_[std::string(key_id)] = std::string(scope);
        return {};
    }

    std::expected<void, SecretServiceError> lookup(
        std::string_view key_id, std::span<std::uint8_t, secret_service_key_bytes> out) override {
        std::fill(out.begin(), out.end(), std::uint8_t{0});
        const std::lock_guard lock(mutex_);
        ++calls_;
        if (failure_) {
            return std::unexpected(*failure_);
        }
        if (!is_secret_service_key_id(key_id)) {
            return std::unexpected(SecretServiceError::Failed);
        }
        const auto found = keys_.find(std::string(key_id));
        if (found == keys_.end() || damaged_.contains(std::string(key_id))) {
            return std::unexpected(SecretServiceError::NotFound);
        }
        std::copy(found->second.begin(), found->second.end(), out.begin());
        return {};
    }

    std::expected<void, SecretServiceError> clear(std::string_view key_id) override {
        const std::lock_guard lock(mutex_);
        ++calls_;
        if (failure_) {
            return std::unexpected(*failure_);
        }
        if (!is_secret_service_key_id(key_id)) {
            return std::unexpected(SecretServiceError::Failed);
        }
        const auto found = keys_.find(std::string(key_id));
        if (found != keys_.end()) {
            std::fill(found->second.begin(), found->second.end(), std::uint8_t{0});
            keys_.erase(found);
            scopes_.erase(std::string(key_id));
        }
        return {};
    }

    std::expected<std::vector<std::string>, SecretServiceError> scoped_key_ids(
        std::string_view scope) override {
        const std::lock_guard lock(mutex_);
        ++calls_;
        if (failure_) {
            return std::unexpected(*failure_);
        }
        std::vector<std::string> ids;
        for (const auto& [id, kept] : scopes_) {
            if (!scope.empty() && kept == scope && keys_.contains(id)) {
                ids.push_back(id);
            }
        }
        return ids;
    }

  private:
    mutable std::mutex mutex_;
    std::map<std::string, std::array<std::uint8_t, secret_service_key_bytes>> keys_;
    std::map<std::string, bool> damaged_;
    std::map<std::string, std::string> scopes_;
    std::optional<SecretServiceError> failure_;
    int calls_ = 0;
};

}  // namespace vorlamen::platform::testing
