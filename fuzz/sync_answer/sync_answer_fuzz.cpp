// The pull of a sync round on arbitrary answers: the input, cut at each NUL, is the series of
// pages (at most eight) a loopback server gives GET v1/sync, one a request (then 500); every
// other request gets 404. The pull runs over a fresh vault each time and ends with the last backup
// state or an error, never a crash or a hang, and never asks for more pages than the input has. A
// pull that succeeds was given pages that each say "more" with a cursor above the one before (the
// fresh vault's 0 first) but for the last, which says no more; it stored that last page's cursor.

#include <httplib.h>

#include <unistd.h>
#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "fuzz_account_json.h"
#include "fuzz_check.h"
#include "fuzz_store.h"
#include "sync/client/api_client.h"
#include "sync/engine/sync_pull.h"
#include "sync/records/shared_vault.h"
#include "vault/store/pending.h"
#include "vault/store/unlock.h"
#include "vault/store/vault_store.h"
#include "vault/web/url.h"

namespace {

using namespace vorlamen;
using fuzz::require;

// The pages of the current input, handed out in order.
class Pages {
  public:
    void set(std::vector<std::string> pages) {
        std::lock_guard held(mutex_);
        pages_ = std::move(pages);
        next_ = 0;
    }
    std::optional<std::string> next() {
        std::lock_guard held(mutex_);
        if (next_ == pages_.size()) {
            return std::nullopt;
        }
        return pages_[next_++];
    }
    std::size_t given() {
        std::lock_guard held(mutex_);
        return next_;
    }

  private:
    std::mutex mutex_;
    std::vector<std::string> pages_;
    std::size_t next_ = 0;
};

struct Loopback {
    Pages pages;
    httplib::Server server;
    std::thread thread;
    int port = 0;

    Loopback() {
        server.Get("/v1/sync", [this](const httplib::Request&, httplib::Response& response) {
            if (auto page = pages.next()) {
                response.set_content(*page, "application/json");
            } else {
                response.status = 500;
                response.set_content(R"({"error":"no_more_pages"})", "application/json");
            }
        });
        server.set_error_handler([](const httplib::Request&, httplib::Response& response) {
            response.set_content(R"({"error":"not_found"})", "application/json");
        });
        // Without it a small answer written in two parts waits on the peer's delayed ACK.
        server.set_tcp_nodelay(true);
        port = server.bind_to_any_port("127.0.0.1");
        require(port > 0);
        // The socket listens from the bind on: a request sent before the loop runs waits for it.
        thread = std::thread([this] { server.listen_after_bind(); });
    }
    ~Loopback() {
        server.stop();
        thread.join();
    }
};

Loopback& loopback() {
    static Loopback made;
    return made;
}

const sync::ApiClient& client() {
    static const sync::ApiClient made = [] {
        auto url = vault::parse_url("http://127.0.0.1:" + std::to_string(loopback().port) + "/");
        require(url.has_value());
        auto created = sync::ApiClient::create(std::move(*url), std::nullopt);
        require(created.has_value());
        return std::move(*created);
    }();
    return made;
}

constexpr std::array<std::uint8_t, vault::key_bytes> unlock_key = [] {
    std::array<std::uint8_t, vault::key_bytes> key{};
    key.fill(0x53);
    return key;
}();

// A vault made once, copied afresh for each input (making one takes far longer than a copy),
// and both files removed at exit.
class FreshVaults {
  public:
    FreshVaults() {
        const std::filesystem::path folder = std::filesystem::temp_directory_path();
        const std::string stem = "vorlamen_fuzz_sync_answer_" + std::to_string(::getpid());
        template_ = folder / (stem + ".template.sqlite");
        path_ = folder / (stem + ".sqlite");
        fuzz::create_scratch_store(template_, unlock_key);
    }
    ~FreshVaults() {
        std::error_code ignored;
        std::filesystem::remove(template_, ignored);
        std::filesystem::remove(path_, ignored);
    }
    vault::VaultStore fresh() const {
        std::filesystem::copy_file(template_, path_,
                                   std::filesystem::copy_options::overwrite_existing);
        auto store = vault::VaultStore::open(path_);
        require(store.has_value());
        require(vault::unlock_account(*store, unlock_key).has_value());
        return std::move(*store);
    }

  private:
    std::filesystem::path template_;
    std::filesystem::path path_;
};

const FreshVaults& vaults() {
    static const FreshVaults made;
    return made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> pages;
    for (std::size_t from = 0; from <= text.size() && pages.size() < 8;) {
        const std::size_t nul = std::min(text.find('\0', from), text.size());
        pages.emplace_back(text.substr(from, nul - from));
        from = nul + 1;
    }
    const std::size_t count = pages.size();
    const sync::ApiClient& api = client();
    const std::vector<std::string> served = pages;
    loopback().pages.set(std::move(pages));

    sync::SharedVault vault(vaults().fresh());
    sync::SyncReport report;
    auto pulled = sync::parse_sync_answer(vault, api, "fuzz-token", report);
    const std::size_t given = loopback().pages.given();
    require(given <= count);
    if (pulled) {
        require(given > 0);
        std::uint64_t cursor = 0;
        for (std::size_t i = 0; i < given; ++i) {
            const auto page = sync::parse_api_json(served[i]);
            require(page.has_value());
            const fuzz::Json* more = fuzz::member(*page, "more", 1);
            const fuzz::Json* at = fuzz::member(*page, "cursor", 0);
            require(more != nullptr && more->is_boolean());
            require(at != nullptr && at->is_number_unsigned());
            require(more->get<bool>() == (i + 1 < given));
            if (i + 1 < given) {
                require(at->get<std::uint64_t>() > cursor);
            }
            cursor = at->get<std::uint64_t>();
        }
        auto guard = vault.lock();
        require(guard.has_value());
        const auto stored = vault::read_sync_cursor(guard->store());
        require(stored && *stored == cursor);
    }
    vault.close();
    return 0;
}
