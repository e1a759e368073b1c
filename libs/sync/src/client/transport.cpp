#include "sync/client/transport.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace vorlamen::sync {
namespace {

// Handles kept for reuse; more threads than this at once make and free their own.
constexpr std::size_t max_idle_handles = 16;

std::once_flag curl_initialised;
CURLcode curl_init_result = CURLE_OK;

// Per-transfer state shared with libcurl's callbacks.
struct Exchange {
    const TransportSettings* settings = nullptr;
    CURL* easy = nullptr;
    RawAnswer answer;
    std::size_t cap = 0;
    bool large_conflict = false;  // a 409 body may reach the 2xx cap
    bool over_cap = false;
    bool cancelled = false;
    std::stop_token cancel;
    std::stop_token abandoned;  // the transport's: every call is being given up
};

bool is_success(long status) {
    return status >= 200 && status <= 299;
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto& exchange = *static_cast<Exchange*>(user);
    const std::size_t length = size * count;
    const std::string_view line(data, length);
    if (line != "\r\n" && line != "\n") {
        return length;
    }
    // The end of one response's headers: interim 1xx responses come before the final one.
    long status = 0;
    curl_easy_getinfo(exchange.easy, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200) {
        return length;
    }
    exchange.cap = is_success(status) || (status == 409 && exchange.large_conflict)
                       ? exchange.settings->max_body_bytes
                       : exchange.settings->max_error_body_bytes;
    curl_off_t announced = -1;
    curl_easy_getinfo(exchange.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    if (announced > 0 && static_cast<std::uint64_t>(announced) > exchange.cap) {
        exchange.over_cap = true;
        return 0;  // aborts the transfer before any of the body is read
    }
    if (announced > 0) {
        exchange.answer.body.reserve(static_cast<std::size_t>(announced));
    }
    return length;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto& exchange = *static_cast<Exchange*>(user);
    const std::size_t length = size * count;
    if (exchange.answer.body.size() + length > exchange.cap) {
        exchange.over_cap = true;
        return 0;  // CURL_WRITEFUNC_ERROR: the transfer stops at the cap
    }
    exchange.answer.body.append({reinterpret_cast<const std::uint8_t*>(data), length});
    return length;
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto& exchange = *static_cast<Exchange*>(user);
    if (exchange.cancel.stop_requested() || exchange.abandoned.stop_requested()) {
        exchange.cancelled = true;
        return 1;
    }
    return 0;
}

const char* method_name(Method method) {
    switch (method) {
        case Method::Get:
            return "GET";
        case Method::Post:
            return "POST";
        case Method::Put:
            return "PUT";
        case Method::Patch:
            return "PATCH";
        case Method::Delete:
            return "DELETE";
    }
    return "GET";
}

// Header lines that may hold the token are wiped before libcurl frees its copies.
struct HeaderList {
    curl_slist* list = nullptr;
    ~HeaderList() {
        for (curl_slist* item = list; item != nullptr; item = item->next) {
            sodium_memzero(item->data, std::strlen(item->data));
        }
        curl_slist_free_all(list);
    }
    bool add(const char* line) {
        curl_slist* grown = curl_slist_append(list, line);
        if (grown == nullptr) {
            return false;
        }
        list = grown;
        return true;
    }
};

ClientError network(std::string description) {
    return ClientError::Network{std::move(description)};
}

// One transfer: the state libcurl's callbacks share, its headers and its error text, at a fixed
// address while libcurl holds them.
struct Transfer {
    Transfer(const TransportSettings& settings, CURL* handle, std::stop_token cancel,
             std::stop_token abandoned)
        : easy(handle) {
        exchange.settings = &settings;
        exchange.easy = handle;
        exchange.cap = settings.max_error_body_bytes;
        exchange.cancel = std::move(cancel);
        exchange.abandoned = std::move(abandoned);
    }
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    CURL* easy;
    Exchange exchange;
    HeaderList headers;
    char error_text[CURL_ERROR_SIZE] = {};
    std::size_t index = 0;  // the request's position in a multi-transfer send
};

// Sets every option of a transfer of `request`; `authorization` is its header line or nullptr.
std::expected<void, ClientError> set_up(Transfer& transfer, CURLSH* share, const Request& request,
                                        const char* authorization) {
    CURL* handle = transfer.easy;
    HeaderList& headers = transfer.headers;
    Exchange& exchange = transfer.exchange;
    exchange.large_conflict = request.large_conflict();
    bool formed = headers.add("Expect:");  // no 100-continue round trip for larger bodies
    if (request.content_type()) {
        formed = formed && headers.add(("Content-Type: " + *request.content_type()).c_str());
    } else if (request.method() == Method::Post) {
        // libcurl would otherwise label an empty POST as a form.
        formed = formed && headers.add("Content-Type:");
    }
    if (authorization != nullptr) {
        formed = formed && headers.add(authorization);
    }
    if (!formed) {
        return std::unexpected(network("could not form the request headers"));
    }

    CURLcode set = CURLE_OK;
    const auto option = [&](CURLoption name, auto value) {
        if (set == CURLE_OK) {
            set = curl_easy_setopt(handle, name, value);
        }
    };
    option(CURLOPT_SHARE, share);
    option(CURLOPT_ERRORBUFFER, transfer.error_text);
    option(CURLOPT_URL, request.url().c_str());
    option(CURLOPT_PROTOCOLS_STR, "http,https");
    option(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    option(CURLOPT_FOLLOWLOCATION, 0L);
    option(CURLOPT_NOSIGNAL, 1L);
    // A call given up while the server's name is being looked up leaves the lookup's thread
    // behind instead of waiting for it, so that a stop is never held up by the resolver.
    option(CURLOPT_QUICK_EXIT, 1L);
    option(CURLOPT_VERBOSE, 0L);
    option(CURLOPT_SSL_VERIFYPEER, 1L);
    option(CURLOPT_SSL_VERIFYHOST, 2L);
    if (exchange.settings->ca_file) {
        option(CURLOPT_CAINFO, exchange.settings->ca_file->c_str());
    }
    option(CURLOPT_TIMEOUT_MS, static_cast<long>(exchange.settings->total_timeout.count()));
    option(CURLOPT_USERAGENT, user_agent.data());
    option(CURLOPT_HTTPHEADER, headers.list);
    option(CURLOPT_HEADERFUNCTION, &on_header);
    option(CURLOPT_HEADERDATA, &exchange);
    option(CURLOPT_WRITEFUNCTION, &on_body);
    option(CURLOPT_WRITEDATA, &exchange);
    if (exchange.cancel.stop_possible() || exchange.abandoned.stop_possible()) {
        option(CURLOPT_NOPROGRESS, 0L);
        option(CURLOPT_XFERINFOFUNCTION, &on_progress);
        option(CURLOPT_XFERINFODATA, &exchange);
    }
    const bool has_body = request.content_type().has_value();
    switch (request.method()) {
        case Method::Get:
            option(CURLOPT_HTTPGET, 1L);
            break;
        case Method::Post:
            option(CURLOPT_POST, 1L);
            break;
        default:
            option(CURLOPT_CUSTOMREQUEST, method_name(request.method()));
            break;
    }
    if (has_body || request.method() == Method::Post) {
        option(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body().size()));
        option(CURLOPT_POSTFIELDS, request.body().data());
    }
    if (set != CURLE_OK) {
        return std::unexpected(network(curl_easy_strerror(set)));
    }
    return {};
}

// The answer of a finished transfer, or its failure.
std::expected<RawAnswer, ClientError> outcome(Transfer& transfer, CURLcode done) {
    Exchange& exchange = transfer.exchange;
    long status = 0;
    curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
    if (exchange.over_cap) {
        RawAnswer over;
        over.status = static_cast<std::uint16_t>(status);
        over.over_cap = true;
        return over;
    }
    if (done != CURLE_OK) {
        if (exchange.cancelled) {
            return std::unexpected(network("the call was cancelled"));
        }
        if (done == CURLE_BAD_CONTENT_ENCODING) {
            return std::unexpected(ClientError::InvalidResponse{});
        }
        return std::unexpected(network(transfer.error_text[0] != '\0' ? transfer.error_text
                                                                      : curl_easy_strerror(done)));
    }
    if (status < 100 || status > 999) {
        return std::unexpected(network("the answer carried no status"));
    }
    exchange.answer.status = static_cast<std::uint16_t>(status);
    return std::move(exchange.answer);
}

}  // namespace

std::expected<std::shared_ptr<Transport>, ClientError> Transport::create(
    TransportSettings settings) {
    std::call_once(curl_initialised, [] { curl_init_result = curl_global_init(CURL_GLOBAL_ALL); });
    if (curl_init_result != CURLE_OK) {
        return std::unexpected(network(curl_easy_strerror(curl_init_result)));
    }
    std::shared_ptr<Transport> transport(new Transport(settings));
    transport->share_ = curl_share_init();
    if (transport->share_ == nullptr) {
        return std::unexpected(network("could not set up the connection pool"));
    }
    CURLSH* share = transport->share_;
    curl_share_setopt(share, CURLSHOPT_USERDATA, transport.get());
    curl_share_setopt(share, CURLSHOPT_LOCKFUNC, &Transport::lock);
    curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, &Transport::unlock);
    // Connections are not shared: libcurl does not support one connection cache used by
    // concurrent threads. Each pooled easy handle keeps its own connections across calls, so
    // sequential calls still reuse one connection.
    for (const curl_lock_data data : {CURL_LOCK_DATA_DNS, CURL_LOCK_DATA_SSL_SESSION}) {
        if (const CURLSHcode code = curl_share_setopt(share, CURLSHOPT_SHARE, data);
            code != CURLSHE_OK) {
            return std::unexpected(network(curl_share_strerror(code)));
        }
    }
    return transport;
}

Transport::~Transport() {
    for (CURL* handle : idle_) {
        curl_easy_cleanup(handle);
    }
    if (share_ != nullptr) {
        curl_share_cleanup(share_);
    }
}

CURL* Transport::take_handle() {
    {
        std::lock_guard held(idle_mutex_);
        if (!idle_.empty()) {
            CURL* handle = idle_.back();
            idle_.pop_back();
            return handle;
        }
    }
    return curl_easy_init();
}

void Transport::give_back(CURL* handle) {
    curl_easy_reset(handle);
    std::lock_guard held(idle_mutex_);
    if (idle_.size() < max_idle_handles) {
        idle_.push_back(handle);
        return;
    }
    curl_easy_cleanup(handle);
}

void Transport::lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
    static_cast<Transport*>(self)->locks_[static_cast<std::size_t>(data)].lock();
}

void Transport::unlock(CURL*, curl_lock_data data, void* self) {
    static_cast<Transport*>(self)->locks_[static_cast<std::size_t>(data)].unlock();
}

const char* Transport::authorization_of(const Request& request) noexcept {
    return request.authorized() ? request.authorization_.data() : nullptr;
}

std::expected<RawAnswer, ClientError> Transport::perform(const Request& request,
                                                         std::stop_token cancel) {
    if (request.failure()) {
        return std::unexpected(network(*request.failure()));
    }
    const auto give_back = [this](CURL* handle) { this->give_back(handle); };
    std::unique_ptr<CURL, decltype(give_back)> easy(take_handle(), give_back);
    if (!easy) {
        return std::unexpected(network("could not set up the request"));
    }
    Transfer transfer(settings_, easy.get(), std::move(cancel), abandoned_.get_token());
    if (auto set = set_up(transfer, share_, request, authorization_of(request)); !set) {
        return std::unexpected(std::move(set.error()));
    }
    return outcome(transfer, curl_easy_perform(easy.get()));
}

std::vector<std::expected<RawAnswer, ClientError>> Transport::perform_all(
    std::span<const Request> requests, std::size_t max_in_flight, std::stop_token cancel,
    bool in_order) {
    std::vector<std::expected<RawAnswer, ClientError>> outcomes;
    outcomes.reserve(requests.size());
    for (std::size_t i = 0; i < requests.size(); ++i) {
        outcomes.emplace_back(std::unexpected(network("the call was cancelled")));
    }
    std::unique_ptr<CURLM, decltype(&curl_multi_cleanup)> multi(curl_multi_init(),
                                                                &curl_multi_cleanup);
    if (!multi) {
        for (auto& result : outcomes) {
            result = std::unexpected(network("could not set up the requests"));
        }
        return outcomes;
    }
    // A stop wakes the loop at once; each transfer also stops itself through its progress check.
    std::stop_callback wake(cancel, [handle = multi.get()] { curl_multi_wakeup(handle); });

    std::vector<std::unique_ptr<Transfer>> active;
    std::size_t next = 0;
    // In order: the requests from `first_open` to `next` hold places, finished or not.
    std::vector<bool> finished(requests.size(), false);
    std::size_t first_open = 0;
    const auto mark_finished = [&](std::size_t index) {
        finished[index] = true;
        while (first_open < next && finished[first_open]) {
            ++first_open;
        }
    };
    const auto finish = [&](Transfer& transfer, std::expected<RawAnswer, ClientError> result) {
        outcomes[transfer.index] = std::move(result);
        mark_finished(transfer.index);
        curl_multi_remove_handle(multi.get(), transfer.easy);
        give_back(transfer.easy);
    };
    const auto places_taken = [&] { return in_order ? next - first_open : active.size(); };
    const auto start_more = [&] {
        while (places_taken() < std::max<std::size_t>(max_in_flight, 1) && next < requests.size() &&
               !cancel.stop_requested()) {
            const std::size_t index = next++;
            const Request& request = requests[index];
            if (request.failure()) {
                outcomes[index] = std::unexpected(network(*request.failure()));
                mark_finished(index);
                continue;
            }
            CURL* easy = take_handle();
            if (easy == nullptr) {
                outcomes[index] = std::unexpected(network("could not set up the request"));
                mark_finished(index);
                continue;
            }
            auto transfer =
                std::make_unique<Transfer>(settings_, easy, cancel, abandoned_.get_token());
            transfer->index = index;
            auto set = set_up(*transfer, share_, request, authorization_of(request));
            if (set && curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get()) != CURLE_OK) {
                set = std::unexpected(network("could not set up the request"));
            }
            if (set && curl_multi_add_handle(multi.get(), easy) != CURLM_OK) {
                set = std::unexpected(network("could not start the request"));
            }
            if (!set) {
                outcomes[index] = std::unexpected(std::move(set.error()));
                mark_finished(index);
                give_back(easy);
                continue;
            }
            active.push_back(std::move(transfer));
        }
    };

    start_more();
    while (!active.empty() && !cancel.stop_requested()) {
        int running = 0;
        if (const CURLMcode code = curl_multi_perform(multi.get(), &running); code != CURLM_OK) {
            for (auto& transfer : active) {
                finish(*transfer, std::unexpected(network(curl_multi_strerror(code))));
            }
            active.clear();
            break;
        }
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi.get(), &left)) {
            if (message->msg != CURLMSG_DONE) {
                continue;
            }
            const auto done = std::find_if(active.begin(), active.end(), [&](const auto& t) {
                return t->easy == message->easy_handle;
            });
            if (done == active.end()) {
                continue;
            }
            finish(**done, outcome(**done, message->data.result));
            active.erase(done);
        }
        start_more();
        if (!active.empty()) {
            curl_multi_poll(multi.get(), nullptr, 0, 1000, nullptr);
        }
    }
    // Stopped: whatever is still attached ends as cancelled, as does every request not started.
    for (auto& transfer : active) {
        finish(*transfer, std::unexpected(network("the call was cancelled")));
    }
    return outcomes;
}

}  // namespace vorlamen::sync
