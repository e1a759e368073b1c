/*
 * Fetches a body into memory over HTTPS with a cap on its size, through one libcurl easy handle
 * per client. build_update_client sets the options that last for the handle's life, and get sets
 * the address, target and limit anew for each transfer. While curl runs, it passes chunks to
 * keep_body, which gathers them in a Received on get's stack. The handle and its error buffer are
 * reused from call to call, so calls on one client must not overlap.
 */
#include "updates/package/update_client.h"

#include <curl/curl.h>

#include <mutex>
#include <utility>

#include "base/globals/app_version.h"

namespace vorlamen::updates {

namespace {

const std::string& user_agent() {
    static const std::string agent = "Vorlamen/" + std::string(app_version);
    return agent;
}

struct Received {
    std::vector<std::uint8_t> bytes;
    std::uint64_t max_bytes = 0;
    bool too_large = false;
};

// Returning less than was offered makes curl stop with a write error, and `too_large` tells get
// that the cap was the cause. The subtraction cannot wrap, as the bytes held never exceed the cap:
// with a cap of 10 and 8 held, a chunk of 2 fits and one of 3 is refused.
std::size_t keep_body(char* data, std::size_t size, std::size_t count, void* target) {
    auto& received = *static_cast<Received*>(target);
    const std::size_t length = size * count;
    if (length > received.max_bytes - received.bytes.size()) {
        received.too_large = true;
        return 0;  // aborts the transfer
    }
    received.bytes.insert(received.bytes.end(), data, data + length);
    return length;
}

}  // namespace

// curl keeps the address of `error`, so the buffer lives next to the handle on the heap, where
// moving an UpdateClient does not move it.
struct UpdateClient::Handle {
    CURL* easy = nullptr;
    char error[CURL_ERROR_SIZE] = {};
    ~Handle() {
        if (easy != nullptr) {
            curl_easy_cleanup(easy);
        }
    }
};

UpdateClient::UpdateClient(std::unique_ptr<Handle> handle) noexcept : handle_(std::move(handle)) {}
// These are defaulted here because unique_ptr can delete a Handle only where the type is complete.
// A moved-from client has no handle, so get must not be called on it.
UpdateClient::UpdateClient(UpdateClient&&) noexcept = default;
UpdateClient& UpdateClient::operator=(UpdateClient&&) noexcept = default;
UpdateClient::~UpdateClient() = default;

std::expected<UpdateClient, std::string> build_update_client(
    std::chrono::seconds timeout, const std::optional<std::filesystem::path>& ca_file) {
    // curl's global set-up must come before any handle is made; call_once keeps it to one run even
    // when clients are built on several threads.
    static std::once_flag global;
    std::call_once(global, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    auto handle = std::make_unique<UpdateClient::Handle>();
    handle->easy = curl_easy_init();
    if (handle->easy == nullptr) {
        return std::unexpected(std::string(curl_easy_strerror(CURLE_FAILED_INIT)));
    }
    CURL* easy = handle->easy;
    // curl_easy_setopt is variadic and converts nothing, so each value must already have the type
    // its option reads, hence 1L and the cast to long.
    const auto set = [&](CURLoption option, auto value) -> CURLcode {
        return curl_easy_setopt(easy, option, value);
    };
    CURLcode code = CURLE_OK;
    // The list sets the options in order, and the loop keeps the first failure.
    for (const CURLcode step :
         {set(CURLOPT_PROTOCOLS_STR, "https"), set(CURLOPT_REDIR_PROTOCOLS_STR, "https"),
          set(CURLOPT_FOLLOWLOCATION, 1L), set(CURLOPT_MAXREDIRS, max_update_redirects),
          set(CURLOPT_SSL_VERIFYPEER, 1L), set(CURLOPT_SSL_VERIFYHOST, 2L),
          set(CURLOPT_USERAGENT, user_agent().c_str()),
          set(CURLOPT_TIMEOUT, static_cast<long>(timeout.count())), set(CURLOPT_NOSIGNAL, 1L),
          set(CURLOPT_WRITEFUNCTION, keep_body), set(CURLOPT_ERRORBUFFER, handle->error)}) {
        if (code == CURLE_OK) {
            code = step;
        }
    }
    if (code == CURLE_OK && ca_file) {
        code = set(CURLOPT_CAINFO, ca_file->c_str());
    }
    if (code != CURLE_OK) {
        return std::unexpected(std::string(curl_easy_strerror(code)));
    }
    return UpdateClient(std::move(handle));
}

std::expected<std::vector<std::uint8_t>, GetError> UpdateClient::get(const std::string& url,
                                                                     std::uint64_t max_bytes) {
    CURL* easy = handle_->easy;
    Received received;
    received.max_bytes = max_bytes;
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &received);
    // This stops a body whose length is announced; keep_body covers one that comes without a
    // length.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(max_bytes));
    // Cleared so that an earlier call's text is not reported for this one.
    handle_->error[0] = '\0';
    const CURLcode code = curl_easy_perform(easy);
    // `received` dies with this call, so the handle must not keep its address.
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, nullptr);
    // Tested before the general error, because a refusal by keep_body also arrives as a failed
    // code.
    if (code == CURLE_FILESIZE_EXCEEDED || received.too_large) {
        return std::unexpected(GetError{true, {}});
    }
    if (code != CURLE_OK) {
        // The buffer says more than the code's text (which host, which certificate check).
        return std::unexpected(
            GetError{false, handle_->error[0] != '\0' ? handle_->error : curl_easy_strerror(code)});
    }
    // curl counts an answer such as 404 as a successful transfer, so the status needs its own
    // check.
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 400 && status <= 599) {
        return std::unexpected(
            GetError{false, "the server answered status " + std::to_string(status)});
    }
    return std::move(received.bytes);
}

}  // namespace vorlamen::updates
