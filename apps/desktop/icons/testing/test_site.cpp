/*
 * Runs a local HTTPS site for tests of the icon client. TestSite::start makes the certificates,
 * binds a port and starts the server thread; a test then adds routes, points a client at the site
 * through client_settings, and reads back what was requested. Handlers on the server's worker
 * threads and the test's own thread share the routes and counters under one mutex, and one
 * condition variable signals both that an answer is being held and that held answers may go.
 */
#include "icons/testing/test_site.h"

#include <httplib.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

namespace vorlamen::icons::testing {
namespace {

bool run(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace

AddressPolicy loopback_addresses_only() {
    return [](const sockaddr* address, socklen_t length) {
        if (address == nullptr) {
            return false;
        }
        // The length is checked before the copy, so a short address falls through to the refusal
        // at the end. Copying into a local avoids any demand on the alignment of `address`.
        if (address->sa_family == AF_INET &&
            length >= static_cast<socklen_t>(sizeof(sockaddr_in))) {
            sockaddr_in v4;
            std::memcpy(&v4, address, sizeof v4);
            return (ntohl(v4.sin_addr.s_addr) >> 24) == 127;
        }
        if (address->sa_family == AF_INET6 &&
            length >= static_cast<socklen_t>(sizeof(sockaddr_in6))) {
            sockaddr_in6 v6;
            std::memcpy(&v6, address, sizeof v6);
            return IN6_IS_ADDR_LOOPBACK(&v6.sin6_addr);
        }
        return false;
    };
}

AddressPolicy counting(AddressPolicy inner, std::shared_ptr<PolicyCounts> counts) {
    return [inner = std::move(inner), counts = std::move(counts)](const sockaddr* address,
                                                                  socklen_t length) {
        // `inner` is asked before the lock is taken, so the mutex covers just the counters. Copies
        // of this policy share `counts` and add to the same totals.
        const bool allowed = inner(address, length);
        const std::lock_guard lock(counts->mutex);
        ++(allowed ? counts->allowed : counts->refused);
        return allowed;
    };
}

std::optional<TestCertificates> make_test_certificates(const std::filesystem::path& folder) {
    const auto dir = folder / ("ca-" + std::to_string(::getpid()));
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error) {
        return std::nullopt;
    }
    TestCertificates made{dir / "ca.pem", dir / "leaf.pem", dir / "leaf.key"};
    // leaf.pem comes from the last of the commands below, so it stands for the whole set.
    if (std::filesystem::exists(made.cert_file)) {
        return made;
    }
    // The temporary stream closes at the end of this statement, so the file is written out before
    // openssl reads it. The wildcard does not cover the bare domain, hence both names.
    std::ofstream(dir / "leaf.ext") << "subjectAltName=DNS:example.test,DNS:*.example.test\n"
                                       "basicConstraints=CA:FALSE\n"
                                       "extendedKeyUsage=serverAuth\n";
    const std::string d = dir.string();
    // -nodes leaves the keys without a passphrase, so no command stops to ask for one.
    const std::string key = " -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes";
    const bool ok =
        run("openssl req -x509" + key + " -keyout " + d + "/ca.key -out " + d +
            "/ca.pem -days 2 -subj /CN=vorlamen-icons-test-ca") &&
        run("openssl req" + key + " -keyout " + d + "/leaf.key -out " + d +
            "/leaf.csr -subj /CN=example.test") &&
        run("openssl x509 -req -in " + d + "/leaf.csr -CA " + d + "/ca.pem -CAkey " + d +
            "/ca.key -CAcreateserial -days 2 -out " + d + "/leaf.pem -extfile " + d + "/leaf.ext");
    if (!ok) {
        return std::nullopt;
    }
    return made;
}

std::unique_ptr<TestSite> TestSite::start(const std::filesystem::path& folder) {
    auto certificates = make_test_certificates(folder);
    if (!certificates) {
        return nullptr;
    }
    std::unique_ptr<TestSite> site(new TestSite());
    site->certificates_ = *certificates;
    site->server_ = std::make_unique<httplib::SSLServer>(certificates->cert_file.c_str(),
                                                         certificates->key_file.c_str());
    if (!site->server_->is_valid()) {
        return nullptr;
    }
    // Room for every request of a batch to wait in a held answer at once.
    site->server_->new_task_queue = [] { return new httplib::ThreadPool(40); };
    // The handler keeps a plain pointer: the object stays at this address when the unique_ptr
    // moves, and the destructor joins the server thread before the members go.
    TestSite* self = site.get();
    site->server_->Get(".*", [self](const httplib::Request& request, httplib::Response& answer) {
        std::string host = request.get_header_value("Host");
        const std::string key = host + request.path;
        std::unique_lock lock(self->mutex_);
        self->requested_.push_back(key);
        // The lock is given up before the matching decrement only by the wait for a held answer,
        // so the peak passes 1 only when answers are held.
        ++self->at_once_;
        self->most_at_once_ = std::max(self->most_at_once_, self->at_once_);
        const auto route = self->routes_.find(key);
        // A copy, because the lock is dropped before the answer is filled in and serve() may
        // replace the route meanwhile.
        const TestResponse response = route == self->routes_.end()
                                          ? TestResponse(404, "text/plain", "not here")
                                          : route->second;
        if (response.held) {
            ++self->held_now_;
            // Wakes wait_for_held, which watches the count just raised.
            self->changed_.notify_all();
            self->changed_.wait(lock, [self] { return self->released_; });
            --self->held_now_;
        }
        --self->at_once_;
        lock.unlock();
        answer.status = response.status;
        for (const auto& [name, value] : response.headers) {
            answer.set_header(name, value);
        }
        if (response.content_type) {
            answer.set_content(response.body, response.content_type->c_str());
        } else {
            answer.body = response.body;
        }
    });
    // Binding comes before the thread starts, so port_ is settled before any request and needs no
    // lock.
    site->port_ = site->server_->bind_to_any_port("127.0.0.1");
    if (site->port_ <= 0) {
        return nullptr;
    }
    site->serving_ = std::thread([self] { self->server_->listen_after_bind(); });
    // stop() before the loop runs would be lost and leave the loop running for ever.
    while (!site->server_->is_running()) {
        std::this_thread::yield();
    }
    return site;
}

TestSite::~TestSite() {
    // Held handlers must be let go first, as they occupy worker threads that the server waits for
    // when it shuts down.
    release();
    if (server_) {
        server_->stop();
    }
    if (serving_.joinable()) {
        serving_.join();
    }
}

void TestSite::serve(const std::string& host, const std::string& path, TestResponse response) {
    const std::lock_guard lock(mutex_);
    // The key must equal the Host header plus the path: "example.test" and "/icon.png" give
    // "example.test/icon.png". Serving the same key again replaces the answer.
    routes_[host + path] = std::move(response);
}

void TestSite::release() {
    const std::lock_guard lock(mutex_);
    released_ = true;
    // Several handlers, and wait_for_held too, can be waiting on this one variable, so all are
    // woken.
    changed_.notify_all();
}

std::size_t TestSite::requests() const {
    const std::lock_guard lock(mutex_);
    return requested_.size();
}

std::size_t TestSite::most_at_once() const {
    const std::lock_guard lock(mutex_);
    return most_at_once_;
}

std::vector<std::string> TestSite::requested() const {
    const std::lock_guard lock(mutex_);
    return requested_;
}

std::size_t TestSite::held() const {
    const std::lock_guard lock(mutex_);
    return held_now_;
}

// Call it before release(): from then on held answers pass straight through, and a count above 0
// may never be reached.
void TestSite::wait_for_held(std::size_t count) const {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return held_now_ >= count; });
}

IconClientSettings TestSite::client_settings(const std::vector<std::string>& hosts) const {
    IconClientSettings settings;
    settings.ca_file = certificates_.ca_file;
    for (const std::string& host : hosts) {
        // The entry reads host, port, then the address and port to connect to instead, so the
        // client still asks for the original host name.
        const std::string with_port = host.find(':') == std::string::npos ? host + ":443" : host;
        settings.connect_to.push_back(with_port + ":127.0.0.1:" + std::to_string(port_));
    }
    return settings;
}

}  // namespace vorlamen::icons::testing
