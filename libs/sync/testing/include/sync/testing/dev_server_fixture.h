#pragma once

// Fixtures for the suites that run against the dev server: one server per suite, started before
// its first test and stopped after its last, with an empty request log at the start of each test.

#include <gtest/gtest.h>

#include <optional>
#include <utility>

#include "sync/client/api_client.h"
#include "sync/testing/dev_server.h"

namespace vorlamen::sync::testing {

class DevServerTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { server_ = DevServer::start().release(); }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    // Fails the test when the server did not start.
    void SetUp() override {
        ASSERT_NE(server_, nullptr);
        server_->clear_requests();
    }

    // The running suite's server (suites run one after the other).
    static inline DevServer* server_ = nullptr;
};

// The same, with a client of the server's base URL for each test.
class DevServerClientTest : public DevServerTest {
  protected:
    void SetUp() override {
        DevServerTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        auto made = ApiClient::create(server_->url(), std::nullopt);
        ASSERT_TRUE(made);
        api_.emplace(std::move(*made));
    }

    std::optional<ApiClient> api_;
};

}  // namespace vorlamen::sync::testing
