// The API client and the hub listener over TLS, against the dev server serving https and wss
// with a certificate made for the suite by a throwaway CA.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "sync/engine/signals_listener.h"
#include "sync/engine/signals_task.h"
#include "sync/testing/dev_server.h"
#include "vault/testing/store_fixture.h"

namespace vorlamen::sync::testing {
namespace {

using namespace std::chrono_literals;

// True only if the shell could run the command and it exited with 0, so a missing `openssl` also
// gives false.
bool run(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// A CA, a certificate it signs for 127.0.0.1 only, and a second CA that signed nothing.
bool make_certificates(const std::filesystem::path& dir) {
    const std::string d = dir.string();
    // The stream is a temporary, closed at the end of this statement, so the extensions are on
    // disk before `openssl` reads them. The only name given is the IP address, which is why
    // `localhost` fails the name check in the hub's test.
    std::ofstream(dir / "server.ext") << "subjectAltName=IP:127.0.0.1\n"
                                         "basicConstraints=CA:FALSE\n"
                                         "extendedKeyUsage=serverAuth\n";
    // `-nodes` leaves the keys unencrypted, so nothing stops to ask for a passphrase.
    const std::string key = " -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes";
    // The order matters, as the last command signs the request with the CA's key, and both must
    // exist by then. The chain ends at the first command that fails.
    return run("openssl req -x509" + key + " -keyout " + d + "/ca.key -out " + d +
               "/ca.pem -days 2 -subj /CN=vorlamen-test-ca") &&
           run("openssl req -x509" + key + " -keyout " + d + "/other.key -out " + d +
               "/other.pem -days 2 -subj /CN=vorlamen-other-ca") &&
           run("openssl req" + key + " -keyout " + d + "/server.key -out " + d +
               "/server.csr -subj /CN=127.0.0.1") &&
           run("openssl x509 -req -in " + d + "/server.csr -CA " + d + "/ca.pem -CAkey " + d +
               "/ca.key -CAcreateserial -days 2 -out " + d + "/server.pem -extfile " + d +
               "/server.ext");
}

// The certificates and the server are made once and shared by all tests of the suite through
// static pointers, so a test mustn't change them.
class TlsServerTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = new vault::testing::TempDir();
        // If this fails, `server_` stays null and SetUp fails every test with a message. On
        // success `release()` hands the server over to the raw pointer, which TearDownTestSuite
        // deletes.
        if (make_certificates(dir_->path())) {
            server_ = DevServer::start({"--cert", (*dir_ / "server.pem").string(), "--key",
                                        (*dir_ / "server.key").string()})
                          .release();
        }
    }
    static void TearDownTestSuite() {
        // The server goes first, since its certificate and key are files in the directory.
        delete server_;
        server_ = nullptr;
        delete dir_;
        dir_ = nullptr;
    }
    void SetUp() override {
        ASSERT_NE(server_, nullptr) << "no certificates or no https dev server";
        ASSERT_TRUE(server_->base_url().starts_with("https://127.0.0.1:"));
    }

    static std::filesystem::path ca() { return *dir_ / "ca.pem"; }
    static std::filesystem::path other_ca() { return *dir_ / "other.pem"; }

    static inline vault::testing::TempDir* dir_ = nullptr;
    static inline DevServer* server_ = nullptr;
};

// The kind of error tells how far the call got. A 401 can come only from the server, after the TLS
// handshake succeeded, while a refused certificate ends as a Network error with no HTTP answer.
// The row without a CA file shows that the system's store isn't enough for the suite's own CA.
TEST_F(TlsServerTest, TheApiClientTrustsOnlyTheGivenCa) {
    struct Row {
        const char* name;
        std::optional<std::filesystem::path> ca_file;
        bool reaches_the_server;
    };
    const Row rows[] = {
        {"the test's CA", ca(), true},
        {"another CA", other_ca(), false},
        {"the system's store", std::nullopt, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TransportSettings settings;
        settings.ca_file = row.ca_file;
        auto api = ApiClient::create(server_->url(), std::nullopt, settings);
        ASSERT_TRUE(api);
        // No session: a server that was reached refuses the call.
        const auto ticket = fetch_signals_ticket(*api, "not-a-session");
        ASSERT_FALSE(ticket);
        if (row.reaches_the_server) {
            EXPECT_EQ(ticket.error(), ClientError(ClientError::Api{401, "unauthorized"}));
        } else {
            EXPECT_TRUE(ticket.error().is<ClientError::Network>()) << ticket.error().debug();
        }
    }
}

// The third row has the right CA and the same port and differs only in the host, so its failure
// comes from the name and not from the signature.
TEST_F(TlsServerTest, TheHubIsReachedOverWssWithTheCertificateAndNameChecked) {
    const std::string port = std::to_string(server_->port());
    struct Row {
        const char* name;
        std::string url;
        std::filesystem::path ca_file;
        bool reaches_the_hub;
    };
    const Row rows[] = {
        {"the test's CA", "https://127.0.0.1:" + port + "/v1/signals/", ca(), true},
        {"another CA", "https://127.0.0.1:" + port + "/v1/signals/", other_ca(), false},
        {"a name the certificate does not hold", "https://localhost:" + port + "/v1/signals/", ca(),
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto [sender, receiver] = SignalChannel::open();
        HubSettings settings;
        settings.transport.ca_file = row.ca_file;
        bool connected = false;
        // A ticket the hub never issued: a hub that was reached refuses the upgrade.
        const SignalsTicketJson ticket{row.url, vault::SecretString("made-up")};
        const ClientError error = listen_for_signals(ticket, 1h, 1h, connected, sender, settings);
        if (row.reaches_the_hub) {
            EXPECT_EQ(error, ClientError(ClientError::Api{401, "unauthorized"}));
        } else {
            EXPECT_TRUE(error.is<ClientError::Network>()) << error.debug();
        }
        // `connected` must stay false even in the row that reaches the hub, because a refused
        // upgrade never becomes a connection.
        EXPECT_FALSE(connected);
    }
}

}  // namespace
}  // namespace vorlamen::sync::testing
