/*
 * Supplies the update tests with real inputs by running minisign, tar and openssl through the
 * shell and by serving bytes over HTTPS from a thread of its own. A typical path packs a folder,
 * signs the archive, puts both into a feed and serves that feed to the updater under test. Failing
 * commands are reported as test failures at the place where they ran, and the helper then carries
 * on. Paths are pasted unquoted into the commands, so they must be free of spaces and shell
 * characters. The served paths and the last User-Agent are shared between the test and the
 * server's threads, under one mutex.
 */
#include "tests/updates/package/update_fixtures.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "vault/base/encoding.h"

namespace vorlamen::updates::testing {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so a missing file and an empty one look
// the same to the caller.
std::string read_file(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// Replaces what the file held. The parent folder must exist already, and a failed write is not
// reported.
void write_file(const fs::path& path, std::string_view bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string base64(std::string_view bytes) {
    return vault::encode_base64(std::span<const std::uint8_t>(
        reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// -1 stands for a command that did not exit by itself, such as one ended by a signal. A program
// the shell cannot find gives 127.
int shell(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

ScratchFolder::ScratchFolder() {
    // `mkdtemp` writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/vorlamen-update-test-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    path_ = made != nullptr ? fs::path(made) : fs::path();
}

ScratchFolder::~ScratchFolder() {
    // The path is empty when the folder could not be made, and then there is nothing to remove.
    // The error code overload keeps a failed removal from throwing out of the destructor.
    if (!path_.empty()) {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
}

std::map<std::string, std::string> folder_contents(const fs::path& folder) {
    std::map<std::string, std::string> contents;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = fs::relative(it->path(), folder).string();
        // Links are tested first because `is_directory` follows them: a link to a folder would
        // otherwise be recorded as "/".
        if (it->is_symlink()) {
            contents[name] = "->" + fs::read_symlink(it->path()).string();
        } else if (it->is_directory()) {
            contents[name] = "/";
        } else {
            contents[name] = read_file(it->path());
        }
    }
    return contents;
}

// `-W` makes keys without a password, so neither this step nor signing stops to ask for one. A
// constructor cannot use ASSERT, which returns from its function, so a failure is only recorded.
Signer::Signer(const fs::path& folder) : folder_(folder) {
    for (const char* key : {"a", "b"}) {
        const std::string command = std::string(minisign_program) + " -G -W -f -p " +
                                    (folder_ / (std::string(key) + ".pub")).string() + " -s " +
                                    (folder_ / (std::string(key) + ".key")).string() +
                                    " > /dev/null";
        EXPECT_EQ(shell(command), 0);
    }
}

std::string Signer::public_key(const std::string& key) const {
    return base64(read_file(folder_ / (key + ".pub")));
}

std::string Signer::signature_file(const fs::path& file, const std::string& comment,
                                   const std::string& key, bool legacy) const {
    // Each call reuses this one file, so its bytes are read back before returning. The comment is
    // put between single quotes in the command and must not hold one itself.
    const fs::path out = folder_ / "signature.minisig";
    const std::string command = std::string(minisign_program) + " -S " + (legacy ? "-l " : "") +
                                "-s " + (folder_ / (key + ".key")).string() + " -m " +
                                file.string() + " -x " + out.string() + " -t '" + comment +
                                "' > /dev/null";
    EXPECT_EQ(shell(command), 0);
    return read_file(out);
}

// The timestamp is fixed, so a file name gives the same comment on every run.
std::string file_comment(const std::string& file_name) {
    return "timestamp:1798371906\tfile:" + file_name + "\thashed";
}

std::string make_tar(const fs::path& root, const std::string& top,
                     const std::vector<std::string>& loose) {
    // The archive is written beside `root`, not inside it, and is deleted once read. With root
    // `/x/build` and top `app-1.4.0` it is `/x/build.tar`, and `-C` makes its entries start with
    // `app-1.4.0`.
    const fs::path out = root.parent_path() / (root.filename().string() + ".tar");
    std::string command =
        "tar --format=ustar -C " + root.string() + " -cf " + out.string() + " " + top;
    for (const std::string& name : loose) {
        command += " " + name;
    }
    EXPECT_EQ(shell(command), 0);
    std::string bytes = read_file(out);
    fs::remove(out);
    return bytes;
}

const TestCertificates& test_certificates() {
    static const TestCertificates made = [] {
        // The process id keeps test programs that run at the same time out of each other's folder.
        const fs::path folder =
            fs::temp_directory_path() / ("vorlamen-update-tls-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        TestCertificates certificates{folder / "ca.pem", folder / "leaf.pem", folder / "leaf.key"};
        const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes ";
        // The client connects to an address, which is matched against an IP entry in
        // subjectAltName, so the common name alone would not do.
        write_file(folder / "leaf.ext", "subjectAltName=IP:127.0.0.1\n");
        // The order matters: the third command signs the request made by the second with the CA
        // key made by the first.
        const std::string commands[] = {
            "openssl req -x509" + ec + "-days 1 -subj /CN=vorlamen-test-ca -addext " +
                "basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign -keyout " +
                (folder / "ca.key").string() + " -out " + certificates.ca.string(),
            "openssl req" + ec + "-subj /CN=127.0.0.1 -keyout " + certificates.key.string() +
                " -out " + (folder / "leaf.csr").string(),
            "openssl x509 -req -days 1 -in " + (folder / "leaf.csr").string() + " -CA " +
                certificates.ca.string() + " -CAkey " + (folder / "ca.key").string() +
                " -CAcreateserial -extfile " + (folder / "leaf.ext").string() + " -out " +
                certificates.certificate.string(),
        };
        for (const std::string& command : commands) {
            EXPECT_EQ(shell(command + " 2>/dev/null"), 0) << command;
        }
        // Removed when the program ends.
        static const struct Remover {
            // A copy of its own, since the lambda's `folder` is gone long before the program ends.
            fs::path folder;
            ~Remover() {
                std::error_code ignored;
                fs::remove_all(folder, ignored);
            }
        } remover{folder};
        return certificates;
    }();
    return made;
}

LoopbackServer::LoopbackServer()
    : server_(test_certificates().certificate.c_str(), test_certificates().key.c_str()) {
    // One handler takes the GET requests for all paths and looks the path up at request time, so a
    // test can add or replace answers while the server runs.
    server_.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
        // The entry is copied under the lock and sent without it, so a slow transfer does not
        // block `serve`, and replacing an entry leaves a running answer unchanged.
        std::optional<Served> served;
        {
            std::lock_guard lock(mutex_);
            last_user_agent_ = request.get_header_value("User-Agent");
            if (const auto found = served_.find(request.path); found != served_.end()) {
                served = found->second;
            }
        }
        if (!served) {
            response.status = 404;
            return;
        }
        response.status = served->status;
        // The providers below run after this handler has returned, so they share ownership of the
        // body.
        auto body = std::make_shared<std::string>(std::move(served->body));
        if (served->chunked) {
            response.set_chunked_content_provider(
                "application/octet-stream",
                [body, at = std::size_t{0}](std::size_t, httplib::DataSink& sink) mutable {
                    // A body of 100 KiB goes out as 65536 and then 36864 bytes, and the next call
                    // ends the answer.
                    if (at < body->size()) {
                        const std::size_t step =
                            std::min<std::size_t>(64 * 1024, body->size() - at);
                        sink.write(body->data() + at, step);
                        at += step;
                    } else {
                        sink.done();
                    }
                    return true;
                });
        } else if (served->announced) {
            response.set_content_provider(
                *served->announced, "application/octet-stream",
                [body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                    // With 10 bytes announced and a body of 4, the first call sends 4, and the
                    // second comes with offset 4 and fails the transfer.
                    if (offset >= body->size()) {
                        return false;  // the announced length is a lie: end the connection
                    }
                    sink.write(body->data() + offset, body->size() - offset);
                    return true;
                });
        } else {
            response.set_content(*body, "application/octet-stream");
        }
    });
    // Binding happens before the thread starts, so `port_` is set by the time a test can ask for a
    // URL.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // A stop before the loop runs would be lost, and the loop would never end.
    while (!server_.is_running()) {
        std::this_thread::yield();
    }
}

LoopbackServer::~LoopbackServer() {
    // Stopping makes the listening call return, which lets the join finish. The join must come
    // before the members die, because the handler uses the mutex and the map.
    server_.stop();
    thread_.join();
}

void LoopbackServer::serve(const std::string& path, Served served) {
    std::lock_guard lock(mutex_);
    served_[path] = std::move(served);
}

// Returns a copy, since a server thread may overwrite the member once the lock is released.
std::string LoopbackServer::last_user_agent() {
    std::lock_guard lock(mutex_);
    return last_user_agent_;
}

std::string LoopbackServer::url(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(port_) + path;
}

UpdateSource LoopbackServer::source(const Signer& signer) const {
    UpdateSource source;
    source.feed_base = url("/");
    source.public_key = signer.public_key("a");
    source.ca_file = test_certificates().ca;
    return source;
}

// Nothing is escaped, so the arguments must not hold quotes or backslashes.
std::string feed_json(const std::string& version, const std::string& url,
                      const std::string& signature) {
    return "{\"version\": \"" + version +
           "\", \"notes\": \"skipped\", \"platforms\": " + "{\"linux-x86_64\": {\"signature\": \"" +
           signature + "\", \"url\": \"" + url + "\"}}}";
}

}  // namespace vorlamen::updates::testing
