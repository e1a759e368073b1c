/*
 * Checks what the program takes from its environment: the folder for its data, the base address of
 * its server and whether that server runs on this computer. The rules for an address are tested on
 * plain text first, then through the variable with its built-in default. The functions look at the
 * environment on every call, so a test can change a variable and ask again.
 */
#include "base/entry/data_folder.h"

#include <gtest/gtest.h>

#include "platform/testing/scoped_environment.h"

namespace vorlamen {
namespace {

using platform::testing::ScopedEnvironment;

TEST(AppDataDir, FromTheEnvironment) {
    ScopedEnvironment env;
    // Fixed first, so the results don't depend on the account that runs the tests.
    env.set("HOME", "/home/u").unset("XDG_DATA_HOME");
    env.set("VORLAMEN_APP_DATA_DIR", "/data/here");
    EXPECT_EQ(app_data_dir(), "/data/here");
    // Set but empty still counts as set: the answer is an empty path, not one of the folders
    // below.
    env.set("VORLAMEN_APP_DATA_DIR", "");
    EXPECT_EQ(app_data_dir(), "");
    env.unset("VORLAMEN_APP_DATA_DIR");
    EXPECT_EQ(app_data_dir(), "/home/u/.local/share/com.dunmorvel.vorlamen/app");
    env.set("XDG_DATA_HOME", "/xdg");
    EXPECT_EQ(app_data_dir(), "/xdg/com.dunmorvel.vorlamen/app");
    // The XDG rules tell programs to ignore a relative path, so the default under HOME is used.
    env.set("XDG_DATA_HOME", "relative");
    EXPECT_EQ(app_data_dir(), "/home/u/.local/share/com.dunmorvel.vorlamen/app");
}

TEST(ApiBaseUrl, Addresses) {
    struct Row {
        std::string_view text;
        std::optional<std::string_view> href;
        // Read only for rows without an `href`; the others leave it at its default.
        ApiUrlError error = ApiUrlError::NotAUrl;
    };
    const Row rows[] = {
        {"https://h", "https://h/"},
        {"https://h/api", "https://h/api/"},
        {"https://h/api/", "https://h/api/"},
        {"https://h/api?x=1#f", "https://h/api/?x=1#f"},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080/"},
        {"http://127.9.8.7/", "http://127.9.8.7/"},
        {"http://localhost:5000/v", "http://localhost:5000/v/"},
        {"http://[::1]:8080", "http://[::1]:8080/"},
        {"not a url", std::nullopt, ApiUrlError::NotAUrl},
        {"", std::nullopt, ApiUrlError::NotAUrl},
        {"mailto:x@y", std::nullopt, ApiUrlError::NotAUrl},
        {"http://example.com/", std::nullopt, ApiUrlError::NotHttps},
        {"http://128.0.0.1/", std::nullopt, ApiUrlError::NotHttps},
        {"http://localhost.example/", std::nullopt, ApiUrlError::NotHttps},
        {"ftp://h/", std::nullopt, ApiUrlError::NotHttps},
        {"wss://h/", std::nullopt, ApiUrlError::NotHttps},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const auto url = api_base_url_from(row.text);
        if (row.href) {
            ASSERT_TRUE(url.has_value());
            EXPECT_EQ(url->href(), *row.href);
        } else {
            // error() may be read only when there is no value, so a wrong success must stop the
            // test here.
            ASSERT_FALSE(url.has_value());
            EXPECT_EQ(url.error(), row.error);
        }
    }
    EXPECT_EQ(describe(ApiUrlError::NotAUrl), "VORLAMEN_API_URL is not a URL");
    EXPECT_EQ(describe(ApiUrlError::NotHttps), "VORLAMEN_API_URL is not an https address");
}

TEST(ApiBaseUrl, VariableOrBuiltIn) {
    ScopedEnvironment env;
    env.unset("VORLAMEN_API_URL");
    EXPECT_EQ(api_base_url()->href(), "https://api.vorlamen.example/");
    env.set("VORLAMEN_API_URL", "https://user:secret@h/x");
    // The user name and password stay in the address; just the slash is added.
    EXPECT_EQ(api_base_url()->href(), "https://user:secret@h/x/");
    env.set("VORLAMEN_API_URL", "not a url");
    EXPECT_EQ(api_base_url().error(), ApiUrlError::NotAUrl) << "no fall-back to the built-in one";
    env.set("VORLAMEN_API_URL", "https://h\xff/");
    EXPECT_EQ(api_base_url()->href(), "https://api.vorlamen.example/") << "not UTF-8: unset";
}

TEST(ApiBaseUrl, ARunAgainstAServerOnThisComputerIsLocal) {
    ScopedEnvironment env;
    struct Row {
        std::optional<std::string_view> variable;
        bool local;
    };
    // The host decides, not the scheme, so https to a loopback address is local too. A text that
    // isn't a URL gives false instead of an error, and an unset variable gives false because the
    // built-in address is elsewhere.
    for (const Row& row : {Row{"http://127.0.0.1:8080/", true}, Row{"https://127.3.2.1/", true},
                           Row{"https://localhost/", true}, Row{"http://[::1]:9/", true},
                           Row{"https://h/", false}, Row{"https://localhost.example/", false},
                           Row{"not a url", false}, Row{std::nullopt, false}}) {
        SCOPED_TRACE(row.variable.value_or("unset"));
        if (row.variable) {
            env.set("VORLAMEN_API_URL", std::string(*row.variable));
        } else {
            env.unset("VORLAMEN_API_URL");
        }
        EXPECT_EQ(local_server_run(), row.local);
    }
}

}  // namespace
}  // namespace vorlamen
