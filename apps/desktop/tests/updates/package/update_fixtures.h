#pragma once

// What the update tests share: a scratch folder, minisign keys and signatures made by Debian's
// `minisign`, packages made by GNU tar, a test CA with a certificate for 127.0.0.1 made by the
// openssl CLI, and an HTTPS server on 127.0.0.1 that serves whatever a test puts at a path.

#include <httplib.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "updates/package/release_feed.h"

namespace vorlamen::updates::testing {

inline constexpr const char* minisign_program = "/usr/bin/minisign";

[[nodiscard]] std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, std::string_view bytes);
[[nodiscard]] std::string base64(std::string_view bytes);
// Runs `command` under /bin/sh; its exit status.
int shell(const std::string& command);

class ScratchFolder {
  public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    [[nodiscard]] const std::filesystem::path& path() const noexcept { return path_; }

  private:
    std::filesystem::path path_;
};

// Every file in `folder` and below, by path relative to it, with its bytes ("->target" for a
// link, "/" for a folder).
[[nodiscard]] std::map<std::string, std::string> folder_contents(
    const std::filesystem::path& folder);

// Keys "a" and "b" and signing with them.
class Signer {
  public:
    explicit Signer(const std::filesystem::path& folder);
    // The minisign public key file of `key`, in base64 as the build setting holds it.
    [[nodiscard]] std::string public_key(const std::string& key = "a") const;
    // The signature file of `file`, made by `key` with `comment` as its trusted comment.
    [[nodiscard]] std::string signature_file(const std::filesystem::path& file,
                                             const std::string& comment,
                                             const std::string& key = "a",
                                             bool legacy = false) const;

  private:
    std::filesystem::path folder_;
};

// The default trusted comment `minisign` writes, naming `file_name`.
[[nodiscard]] std::string file_comment(const std::string& file_name);

// A TAR made by GNU tar (ustar) of the folder `top` inside `root`, and `loose` files of `root`.
[[nodiscard]] std::string make_tar(const std::filesystem::path& root, const std::string& top,
                                   const std::vector<std::string>& loose = {});

// The CA and the 127.0.0.1 certificate, made once per program.
struct TestCertificates {
    std::filesystem::path ca;
    std::filesystem::path certificate;
    std::filesystem::path key;
};
[[nodiscard]] const TestCertificates& test_certificates();

struct Served {
    int status = 200;
    std::string body;
    bool chunked = false;  // sent in chunks, with no length announced
    std::optional<std::uint64_t> announced =
        std::nullopt;  // a Content-Length other than the body's
};

// An HTTPS server on 127.0.0.1 at a port chosen at start; paths it was not given answer 404.
class LoopbackServer {
  public:
    LoopbackServer();
    ~LoopbackServer();
    void serve(const std::string& path, Served served);
    [[nodiscard]] std::string url(const std::string& path) const;
    // A source for this server with the test CA, key "a" of `signer` and the feed base "/".
    [[nodiscard]] UpdateSource source(const Signer& signer) const;
    [[nodiscard]] int port() const noexcept { return port_; }
    // The User-Agent of the last request.
    [[nodiscard]] std::string last_user_agent();

  private:
    httplib::SSLServer server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::map<std::string, Served> served_;
    std::string last_user_agent_;
};

// A feed document offering `version` for "linux-x86_64" at `url` with `signature`.
[[nodiscard]] std::string feed_json(const std::string& version, const std::string& url,
                                    const std::string& signature = "c2ln");

}  // namespace vorlamen::updates::testing
