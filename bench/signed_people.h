#pragma once

// People with keys of their own for the benchmarks whose answers name many signed identities:
// each person's record as the server writes it (a `PersonJson` object), the identity statement
// and its signature for a baseline's bare verification, and a bare reused libcurl GET that
// fetches an answer the way a baseline does.

#include <curl/curl.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench_check.h"
#include "sync/client/api_client.h"
#include "sync/client/api_records.h"
#include "sync/records/identities.h"
#include "sync/records/people.h"
#include "vault/base/encoding.h"
#include "vault/base/item_id.h"
#include "vault/crypto/keyset.h"
#include "vault/crypto/public_key.h"
#include "vault/crypto/statements.h"
#include "vault/store/vault_store.h"

namespace vorlamen::bench {

struct SignedPerson {
    vault::IdBytes id{};
    std::string email;
    vault::Keyset keyset;
    vault::PublicKey encryption_key{};
    vault::PublicKey signing_key{};
    vault::Bytes statement;  // the identity statement at epoch 1
    vault::Signature signature{};

    // {"id", "email", "identityEpoch", "encryptionPublicKey", "signingPublicKey",
    // "identitySignature", "name"}.
    [[nodiscard]] nlohmann::ordered_json json() const {
        return {{"id", sync::uuid_text(id)},
                {"email", email},
                {"identityEpoch", 1},
                {"encryptionPublicKey", vault::encode_base64url(encryption_key)},
                {"signingPublicKey", vault::encode_base64url(signing_key)},
                {"identitySignature", vault::encode_base64url(signature)},
                {"name", "Person " + email}};
    }
};

// `count` people with fresh keysets, "<prefix><index>@example.test" each. Stops the program on
// failure.
inline std::vector<SignedPerson> signed_people(std::size_t count, const std::string& prefix) {
    std::vector<SignedPerson> people;
    people.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        SignedPerson person{vault::new_item_id().bytes(),
                            prefix + std::to_string(i) + "@example.test",
                            must(vault::new_keyset(), "new_keyset"),
                            {},
                            {},
                            {},
                            {}};
        person.signing_key = person.keyset.signing_key.public_key();
        person.encryption_key = vault::x25519_public_key(
            vault::KeyView(person.keyset.encryption_secret.data(), vault::key_bytes));
        person.signature = vault::sign_identity(person.keyset, person.id);
        const vault::Transcript statement =
            vault::identity_transcript(person.id, 1, person.encryption_key, person.signing_key);
        person.statement.assign(statement.bytes().begin(), statement.bytes().end());
        people.push_back(std::move(person));
    }
    return people;
}

// Trusts every one of `people` in `store` on first use, in one transaction, as reading their
// records one by one would (each remembering commits on its own there). Stops the program on
// failure.
inline void remember_people(vault::VaultStore& store, const std::vector<SignedPerson>& people) {
    auto transaction = must(store.transaction(), "transaction");
    for (const SignedPerson& person : people) {
        const std::string text = person.json().dump();
        auto record = must(sync::detail::read_record<sync::PersonJson>(
                               std::string_view(text), sync::detail::person_json_spec),
                           "read a person record");
        auto verified = must(sync::verify_identity(std::move(record)), "verify_identity");
        check(sync::remember_person_identity(store, verified), "remember_person_identity");
    }
    check(transaction.commit(), "commit");
}

// One libcurl handle reused for GETs of `url` with the session token, as the client sends them.
class BareGet {
  public:
    explicit BareGet(const std::string& url)
        : easy_(curl_easy_init()),
          headers_(curl_slist_append(nullptr, "Authorization: Bearer session-token")) {
        curl_easy_setopt(easy_, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy_, CURLOPT_USERAGENT, "Vorlamen/0.0.0");
        curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers_);
        curl_easy_setopt(easy_, CURLOPT_TIMEOUT_MS, 30000L);
        curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &collect);
        curl_easy_setopt(easy_, CURLOPT_WRITEDATA, &body_);
    }
    BareGet(const BareGet&) = delete;
    BareGet& operator=(const BareGet&) = delete;
    ~BareGet() {
        curl_slist_free_all(headers_);
        curl_easy_cleanup(easy_);
    }

    // The answer's body, or nothing when the transfer failed.
    [[nodiscard]] const std::string* get() {
        body_.clear();
        return curl_easy_perform(easy_) == CURLE_OK ? &body_ : nullptr;
    }

  private:
    static std::size_t collect(char* data, std::size_t size, std::size_t count, void* out) {
        static_cast<std::string*>(out)->append(data, size * count);
        return size * count;
    }

    CURL* easy_;
    curl_slist* headers_;
    std::string body_;
};

}  // namespace vorlamen::bench
