// Start-up's bridge slot for the Chromium walk, without a window: the bridge with the program's
// handler and methods over a test vault with three logins of "https://example.com" (locked at
// first; no account service, so a locked vault reads as missing), pairing keys sealed in memory,
// the registration of the host beside it with the extension id given, and `Bridge` with its
// broadcasts.
//
//   bridge_browser_demo --data DIR --local DIR --exe-folder DIR --config DIR --extension ID
//
// Its first line is "socket PATH" once the bridge listens; each pairing prompt shown is written
// as "prompt CODE". It answers these lines of standard input:
//   accept         answers the shown pairing prompt with Connect: "accept done" or "accept none";
//   submit 0|1     sets submit-after-fill through the settings window's slot: "submit done";
//   popup PID      "popup 1" when an extension of browser PID was asked, else "popup 0";
//   fill ID URL    "fill 1" when an extension was sent the fill, else "fill 0";
//   unlock, lock   opens or closes the vault in `Session`: "unlock done", "lock done";
//   save           saves a fourth login and tells `Session`: "save done".

#include <QApplication>
#include <QCommandLineParser>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include <openssl/crypto.h>

#include "bridge/bridge_startup.h"
#include "bridge/broadcasts.h"
#include "bridge/testing/fixture_vault.h"
#include "command/list/list_globals.h"
#include "design/start_up.h"
#include "framework/app_context.h"
#include "framework/application.h"
#include "framework/subscription.h"
#include "session/session.h"
#include "settings/core/extension_rows.h"
#include "shared/requests/pairing_prompt.h"
#include "sync/records/shared_vault.h"
#include "sync/testing/memory_sealer.h"
#include "tests/x11/element_answers.h"
#include "vault/testing/store_fixture.h"

int main(int argc, char** argv) {
    using namespace vorlamen;
    // Connection threads are never joined and may still be inside OpenSSL at exit.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
    framework::Application app(argc, argv);
    QCommandLineParser parser;
    for (const char* name : {"data", "local", "exe-folder", "config", "extension"}) {
        parser.addOption({name, name, "VALUE"});
    }
    parser.process(app);
    framework::AppContext context(app);
    // The pairing's toast draws with the kit.
    design::start_design(context);
    command::install_page_request(context);
    install_session(context);
    const std::filesystem::path data = parser.value("data").toStdString();
    std::filesystem::create_directories(data);
    auto vault = std::make_shared<sync::SharedVault>(
        vault::testing::create_store(data / "vault.sqlite", vault::testing::make_account()));
    {
        auto held = vault->lock();
        for (const char* user : {"ana", "bruno", "carla"}) {
            (void)bridge::testing::save_login_item(held->store(), std::string("Example ") + user,
                                                   user, std::string("pw-") + user,
                                                   {"https://example.com"});
        }
    }
    const auto set_session = [&context](std::shared_ptr<sync::SharedVault> open, bool changed) {
        Session session = *context.globals().find<Session>();
        session.vault = std::move(open);
        session.seen_changes += changed ? 1 : 0;
        context.globals().set(std::move(session));
    };

    desktop_bridge::DesktopBridgeStart start;
    start.app_data_folder = parser.value("data").toStdString();
    start.executable_folder = parser.value("exe-folder").toStdString();
    start.local_folder = parser.value("local").toStdString();
    start.sealer = std::make_shared<sync::testing::MemorySealer>();
    start.browser_config_folder = parser.value("config").toStdString();
    start.extension_ids = {parser.value("extension").toStdString()};
    if (auto started = desktop_bridge::start_desktop_bridge(context, std::move(start)); !started) {
        std::fprintf(stderr, "bridge_browser_demo: the bridge did not start: %s\n",
                     started.error().text.c_str());
        return EXIT_FAILURE;
    }
    x11_testing::say("socket " +
                     bridge::bridge_socket_path_in(parser.value("local").toStdString()).native());
    framework::Subscription prompts = context.globals().observe<command::ShownPairingPrompt>(
        [](const command::ShownPairingPrompt& shown) {
            if (shown.prompt) {
                x11_testing::say("prompt " + shown.prompt->code);
            }
        });

    x11_testing::Verbs verbs;
    verbs["accept"] = [&](const std::string&) -> std::optional<std::string> {
        if (!command::pending_pairing_text(context.globals())) {
            return "accept none";
        }
        command::answer_shown_pairing(context, true);
        return "accept done";
    };
    verbs["submit"] = [&](const std::string& rest) -> std::optional<std::string> {
        context.globals().find<settings::SettingsBridgeHooks>()->set_submit_after_fill(rest == "1");
        return "submit done";
    };
    verbs["popup"] = [&](const std::string& rest) -> std::optional<std::string> {
        const auto pid = static_cast<pid_t>(std::strtol(rest.c_str(), nullptr, 10));
        return std::string("popup ") + (desktop_bridge::request_popup(context, pid) ? "1" : "0");
    };
    verbs["fill"] = [&](const std::string& rest) -> std::optional<std::string> {
        std::istringstream words(rest);
        std::string item;
        std::string url;
        words >> item >> url;
        const bool reached = desktop_bridge::send_fill_page(context, item, url, std::nullopt, true);
        return std::string("fill ") + (reached ? "1" : "0");
    };
    verbs["unlock"] = [&](const std::string&) -> std::optional<std::string> {
        set_session(vault, false);
        return "unlock done";
    };
    verbs["lock"] = [&](const std::string&) -> std::optional<std::string> {
        set_session(nullptr, false);
        return "lock done";
    };
    verbs["save"] = [&](const std::string&) -> std::optional<std::string> {
        {
            auto held = vault->lock();
            (void)bridge::testing::save_login_item(held->store(), "Example dora", "dora", "pw-dora",
                                                   {"https://example.org"});
        }
        set_session(vault, true);
        return "save done";
    };
    QWidget nothing_shown;
    x11_testing::ElementAnswers answers(
        nothing_shown, [](QWidget&) -> std::optional<QString> { return std::nullopt; },
        std::move(verbs));
    const int status = QCoreApplication::exec();
    // The bridge's threads are never joined: leave without running destructors beneath them.
    std::fflush(stdout);
    std::_Exit(status);
}
