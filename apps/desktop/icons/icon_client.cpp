/*
 * Performs single HTTPS GET requests through libcurl and streams the response to the caller's
 * sink. create initialises libcurl once per process and builds the share handle that the requests
 * of one client have in common. get makes a new easy handle per call, and libcurl calls back from
 * within curl_easy_perform: open_socket asks the policy, on_header fills the ResponseHead, on_body
 * passes bytes on and on_progress watches the stop token. The Transfer on get's stack links the
 * header, body and progress callbacks and records whether the sink ended the request.
 */
#include "icons/icon_client.h"

#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <mutex>

#include "base/globals/app_version.h"
#include "icons/fetch_guard.h"

namespace vorlamen::icons {
namespace {

// call_once lets one thread initialise libcurl while others wait. The stored result makes a
// failure hold for later clients too, as the call is not repeated.
std::once_flag curl_initialised;
CURLcode curl_init_result = CURLE_OK;

bool is_space_or_tab(char c) {
    return c == ' ' || c == '\t';
}

// name must be given in lower case, since only the line's letters are folded. The size test comes
// first so that reading the colon's place stays within the line. Asking for the colon right there
// keeps "location" from matching "location-x: 1".
bool name_is(std::string_view line, std::string_view name) {
    if (line.size() <= name.size() || line[name.size()] != ':') {
        return false;
    }
    return std::equal(name.begin(), name.end(), line.begin(), [](char want, char got) {
        return want == (got >= 'A' && got <= 'Z' ? static_cast<char>(got - 'A' + 'a') : got);
    });
}

// Relies on name_is having found the colon at name_length. The line end is cut first because
// trailing blanks sit before it: "Location: /a \r\n" is reduced to " /a " and then to "/a".
std::string header_value(std::string_view line, std::size_t name_length) {
    std::string_view value = line.substr(name_length + 1);
    while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) {
        value.remove_suffix(1);
    }
    while (!value.empty() && is_space_or_tab(value.front())) {
        value.remove_prefix(1);
    }
    while (!value.empty() && is_space_or_tab(value.back())) {
        value.remove_suffix(1);
    }
    return std::string(value);
}

// State of one request, reached by the callbacks through their user pointer, so it has to outlive
// the transfer. sink is borrowed from the caller of get.
struct Transfer {
    CURL* easy = nullptr;
    ResponseSink* sink = nullptr;
    ResponseHead head;
    bool stopped = false;
    std::stop_token stop;
};

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // A non-zero result makes libcurl abort. stopped is left alone, so get reports Failed here,
    // not Stopped.
    return static_cast<Transfer*>(user)->stop.stop_requested() ? 1 : 0;
}

// libcurl hands over one complete header line at a time, without a terminating null. Returning a
// number other than length ends the transfer with an error.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const std::size_t length = size * count;
    const std::string_view line(data, length);
    if (line.starts_with("HTTP/")) {
        transfer.head = {};  // a new response begins (after an interim 1xx one)
        return length;
    }
    // The blank line closes the headers. An interim response such as 103 has one too; it is passed
    // over, so the sink hears only of the final response.
    if (line == "\r\n" || line == "\n") {
        long status = 0;
        curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
        if (status < 200) {
            return length;
        }
        transfer.head.status = status;
        // The flag is needed because libcurl reports the refusal as a write error, which does not
        // say that the sink asked for it.
        if (!transfer.sink->on_head(transfer.head)) {
            transfer.stopped = true;
            return 0;
        }
        return length;
    }
    // Testing the optional, not its text, keeps the first header even when its value is empty. 8
    // and 12 are the lengths of the two names.
    if (!transfer.head.location && name_is(line, "location")) {
        transfer.head.location = header_value(line, 8);
    } else if (!transfer.head.content_type && name_is(line, "content-type")) {
        transfer.head.content_type = header_value(line, 12);
    }
    return length;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const std::size_t length = size * count;
    if (transfer.stopped ||
        !transfer.sink->on_body({reinterpret_cast<const std::uint8_t*>(data), length})) {
        transfer.stopped = true;
        return 0;
    }
    return length;
}

// Asked for every socket libcurl opens: the address is judged before the socket exists, so a
// refused one never sees a packet.
curl_socket_t open_socket(void* user, curlsocktype purpose, curl_sockaddr* address) {
    // user points at the client's own policy_, so the client must live until get returns. A socket
    // for anything but an outgoing connection is refused without asking the policy.
    const auto& policy = *static_cast<const AddressPolicy*>(user);
    if (purpose != CURLSOCKTYPE_IPCXN || address == nullptr ||
        !policy(&address->addr, address->addrlen)) {
        return CURL_SOCKET_BAD;
    }
    return ::socket(address->family, address->socktype, address->protocol);
}

}  // namespace

AddressPolicy public_addresses_only() {
    return [](const sockaddr* address, socklen_t length) {
        return is_public_address(address, length);
    };
}

std::string IconClientSettings::default_user_agent() {
    return "Vorlamen/" + std::string(app_version);
}

// The share handle and its locks, one mutex for each kind of shared data, indexed by
// curl_lock_data. Its address is registered with libcurl, so the object must stay where it is.
struct IconClient::Share {
    CURLSH* handle = nullptr;
    std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;

    ~Share() {
        // The destructor's body runs before the members are destroyed, so the mutexes still exist
        // if curl_share_cleanup calls lock and unlock.
        if (handle != nullptr) {
            curl_share_cleanup(handle);
        }
    }

    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
        static_cast<Share*>(user)->locks[static_cast<std::size_t>(data)].lock();
    }
    static void unlock(CURL*, curl_lock_data data, void* user) {
        static_cast<Share*>(user)->locks[static_cast<std::size_t>(data)].unlock();
    }
};

std::expected<std::shared_ptr<IconClient>, IconClientError> IconClient::create(
    AddressPolicy policy, IconClientSettings settings) {
    std::call_once(curl_initialised, [] { curl_init_result = curl_global_init(CURL_GLOBAL_ALL); });
    // An empty policy is turned away here, since calling one would throw std::bad_function_call
    // from within a libcurl callback.
    if (curl_init_result != CURLE_OK || !policy) {
        return std::unexpected(IconClientError::Unavailable);
    }
    auto share = std::make_unique<Share>();
    share->handle = curl_share_init();
    // The lock callbacks and their user pointer are set before any data is shared. The Share's
    // heap address stays the same when the unique_ptr moves into the client, and on an early
    // return that pointer frees the handle.
    if (share->handle == nullptr ||
        curl_share_setopt(share->handle, CURLSHOPT_LOCKFUNC, &Share::lock) != CURLSHE_OK ||
        curl_share_setopt(share->handle, CURLSHOPT_UNLOCKFUNC, &Share::unlock) != CURLSHE_OK ||
        curl_share_setopt(share->handle, CURLSHOPT_USERDATA, share.get()) != CURLSHE_OK ||
        curl_share_setopt(share->handle, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS) != CURLSHE_OK ||
        curl_share_setopt(share->handle, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION) !=
            CURLSHE_OK ||
        curl_share_setopt(share->handle, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT) != CURLSHE_OK) {
        return std::unexpected(IconClientError::Unavailable);
    }
    return std::shared_ptr<IconClient>(
        new IconClient(std::move(policy), std::move(settings), std::move(share)));
}

IconClient::IconClient(AddressPolicy policy, IconClientSettings settings,
                       std::unique_ptr<Share> share)
    : policy_(std::move(policy)), settings_(std::move(settings)), share_(std::move(share)) {}

// Defined here because destroying share_ needs the complete Share, which the header only declares.
IconClient::~IconClient() = default;

SendOutcome IconClient::get(std::string_view url, std::chrono::steady_clock::time_point deadline,
                            ResponseSink& sink, std::stop_token stop) const {
    using std::chrono::duration_cast;
    using std::chrono::milliseconds;
    // Whole milliseconds, rounded towards zero: a deadline 0.4 ms away gives 0. That must be
    // turned away below, because libcurl takes a CURLOPT_TIMEOUT_MS of 0 as no limit at all.
    const auto left = duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
    const milliseconds timeout = std::min(left, settings_.request_timeout);
    if (timeout.count() <= 0 || stop.stop_requested()) {
        return SendOutcome::Failed;
    }
    CURL* easy = curl_easy_init();
    if (easy == nullptr) {
        return SendOutcome::Failed;
    }
    curl_slist* connect_to = nullptr;
    for (const std::string& entry : settings_.connect_to) {
        // On failure the result is null and the old list stays valid, so connect_to is replaced
        // only by a real list.
        if (curl_slist* grown = curl_slist_append(connect_to, entry.c_str())) {
            connect_to = grown;
        }
    }
    Transfer transfer;
    transfer.easy = easy;
    transfer.sink = &sink;
    transfer.stop = std::move(stop);
    // libcurl needs null-terminated text, which a string_view does not promise.
    const std::string url_text(url);
    const std::string ca_file = settings_.ca_file ? settings_.ca_file->string() : std::string();
    // The chain ends at the first option that fails, and then nothing is sent, so no request runs
    // without, say, the socket callback. NOSIGNAL keeps libcurl's time-outs from using signals in
    // a threaded program, and NOPROGRESS 0 is what makes it call on_progress at all.
    bool ready =
        curl_easy_setopt(easy, CURLOPT_URL, url_text.c_str()) == CURLE_OK &&
        curl_easy_setopt(easy, CURLOPT_SHARE, share_->handle) == CURLE_OK &&
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https") == CURLE_OK &&
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https") == CURLE_OK &&
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK &&
        curl_easy_setopt(easy, CURLOPT_PROXY, "") == CURLE_OK &&
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L) == CURLE_OK &&
        curl_easy_setopt(easy, CURLOPT_USERAGENT, settings_.user_agent.c_str()) == CURLE_OK &&
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                         static_cast<long>(std::min(settings_.connect_timeout, timeout).count())) ==
            CURLE_OK &&
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count())) ==
            CURLE_OK &&
        curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, &open_socket) == CURLE_OK &&
        curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, &policy_) == CURLE_OK &&
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &on_header) == CURLE_OK &&
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer) == CURLE_OK &&
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &on_body) == CURLE_OK &&
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer) == CURLE_OK &&
        curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L) == CURLE_OK &&
        curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &on_progress) == CURLE_OK &&
        curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &transfer) == CURLE_OK &&
        // A transfer given up while its name is being looked up leaves the lookup's thread
        // behind instead of waiting for it.
        curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L) == CURLE_OK;
    if (ready && connect_to != nullptr) {
        ready = curl_easy_setopt(easy, CURLOPT_CONNECT_TO, connect_to) == CURLE_OK;
    }
    if (ready && !ca_file.empty()) {
        // Clearing CAPATH keeps a default certificate directory from counting besides ca_file.
        ready = curl_easy_setopt(easy, CURLOPT_CAINFO, ca_file.c_str()) == CURLE_OK &&
                curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr) == CURLE_OK;
    }
    SendOutcome outcome = SendOutcome::Failed;
    if (ready) {
        const CURLcode code = curl_easy_perform(easy);
        // This covers error statuses too: a 404 that arrives whole is Completed, and the sink has
        // seen its status.
        if (code == CURLE_OK) {
            outcome = SendOutcome::Completed;
        } else if (transfer.stopped) {
            outcome = SendOutcome::Stopped;
        }
    }
    // The list is freed last, because libcurl keeps a pointer to it, not a copy, while the easy
    // handle exists.
    curl_easy_cleanup(easy);
    curl_slist_free_all(connect_to);
    return outcome;
}

}  // namespace vorlamen::icons
