#pragma once

// A cpp-httplib server on a free loopback port for benchmarks that talk HTTP: routes are added to
// `server`, then `start()` serves them on a thread of its own until `stop()` or destruction.

#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <string>
#include <thread>

namespace vorlamen::bench {

class LoopbackServer {
  public:
    LoopbackServer() {
        server.set_keep_alive_max_count(1 << 30);
        // Headers and body leave in separate writes: without TCP_NODELAY each answer would wait
        // out the client's delayed acknowledgement.
        server.set_socket_options([](socket_t sock) {
            int yes = 1;
            setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
            setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        });
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;
    ~LoopbackServer() { stop(); }

    void start() {
        port_ = server.bind_to_any_port("127.0.0.1");
        serving_ = std::thread([this] { server.listen_after_bind(); });
    }
    // Safe to call more than once; owners whose handlers read their other members call it first
    // in their own destructor.
    void stop() {
        if (serving_.joinable()) {
            server.stop();
            serving_.join();
        }
    }
    // "http://127.0.0.1:<port>/".
    [[nodiscard]] std::string base() const {
        return "http://127.0.0.1:" + std::to_string(port_) + "/";
    }

    httplib::Server server;

  private:
    int port_ = 0;
    std::thread serving_;
};

}  // namespace vorlamen::bench
