// The import or the export window on a real X server, for transfer_x11_check.py: a scratch vault
// (a real vault file, device.json and an account service with a light new-password cost) opened
// in the session, the window made as the program makes it, and the file dialogs answered by the
// demo. It answers the lines of standard input as tests/x11/element_answers.h says, where
// "text ID" reads the first text shown inside that element, and three more requests:
//   step         "step NAME": the import window's step, or "saved"/"form" for the export window;
//   shot PATH    saves the window as the X server shows it: "shot PATH W H", or "shot PATH failed";
//   file         "file PATH": the file the dialog gives (the import's backup, or the export's
//                target);
//   icons D T    sets the icon progress to D of T sites, "icons idle" clears it: "icons set".
// Usage: transfer_x11_demo import|spaces|export FOLDER, with the scratch files kept in FOLDER;
// "spaces" is the import window offering two spaces, its file a CSV of three logins, and a
// stand-in fetcher that starts counting 3 sites at the import's notice.
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "account/accounts.h"
#include "design/start_up.h"
#include "design/tracked_text.h"
#include "framework/app_context.h"
#include "framework/application.h"
#include "framework/subscription.h"
#include "icons/icon_progress.h"
#include "platform/testing/x11_wait.h"
#include "session/session.h"
#include "tests/x11/element_answers.h"
#include "transfer/export_window.h"
#include "transfer/import_window.h"
#include "transfer/open_windows.h"
#include "transfer/transfer_prompts.h"
#include "unlock_fixture.h"
#include "vault/base/sealed_box.h"
#include "vault/store/items.h"
#include "vault/store/unlock.h"
#include "vault/testing/store_fixture.h"
#include "vault/transfer/backup_file.h"
#include "vault/web/url.h"
#include "window/standalone_window.h"

namespace {

using namespace vorlamen;
using x11_testing::say;

[[noreturn]] void give_up(const std::string& why) {
    std::fprintf(stderr, "transfer_x11_demo: %s\n", why.c_str());
    std::exit(2);
}

bool shot(QWidget& window, const std::string& path) {
    if (!QTest::qWaitForWindowExposed(window.windowHandle(),
                                      platform::testing::x11_wait_bound_ms)) {
        return false;
    }
    for (int round = 0; round < 5; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
    window.repaint();
    const QPixmap pixmap = window.screen()->grabWindow(window.winId());
    return pixmap.save(QString::fromStdString(path), "PNG");
}

// The first text shown inside the element, as a person reads it; a masked input tells nothing.
std::optional<QString> shown_text(QWidget& element) {
    if (auto* input = qobject_cast<QLineEdit*>(&element)) {
        return input->echoMode() == QLineEdit::Normal ? std::optional(input->text()) : std::nullopt;
    }
    if (auto* label = qobject_cast<design::TextLabel*>(&element)) {
        return label->text();
    }
    for (auto* label : element.findChildren<design::TextLabel*>()) {
        if (label->isVisibleTo(&element)) {
            return label->text();
        }
    }
    for (auto* label : element.findChildren<design::TrackedText*>()) {
        if (label->isVisibleTo(&element)) {
            return label->text();
        }
    }
    return std::nullopt;
}

void write_file(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        give_up("usage: transfer_x11_demo import|spaces|export FOLDER");
    }
    const std::string mode = argv[1];
    const std::filesystem::path folder = argv[2];
    std::filesystem::create_directories(folder);
    framework::Application app(argc, argv);
    framework::AppContext context(app);
    design::start_design(context);

    vorlamen::testing::UnlockAccount account;
    auto store = vault::VaultStore::open(account.vault_path());
    if (!store || !vault::unlock_account(
                      *store, vault::KeyView(account.unlock_key.data(), vault::key_bytes))) {
        give_up("the scratch vault does not open");
    }
    auto vault = std::make_shared<sync::SharedVault>(std::move(*store));
    {
        auto guard = vault->lock();
        (void)vault::save_item(guard->store(), vault::testing::login_item("Mail", "kept"));
    }
    Session session;
    session.vault = vault;
    context.globals().set(std::move(session));
    auto api = sync::ApiClient::create(*vault::parse_url("http://127.0.0.1:9/"), std::nullopt);
    sync::AccountServiceParts parts{*api, account.dir.path(), account.sealer, account.protector};
    parts.new_password_cost = {8192, 1, 1};
    auto service = sync::AccountService::create(std::move(parts));
    if (!service) {
        give_up("no account service");
    }
    context.globals().set(Accounts{*service});

    std::filesystem::path file;
    if (mode == "import") {
        std::vector<vault::Item> items{vault::testing::login_item("Bank", "pw1"),
                                       vault::testing::login_item("Shop", "pw2"),
                                       vault::testing::note_item("Wi-Fi code")};
        auto backup = vault::encode_backup(items, "backup password 1", 8192, 1, 1);
        if (!backup) {
            give_up("no backup");
        }
        file = folder / "Vorlamen backup 2026-12-28.json";
        write_file(file,
                   std::string_view(reinterpret_cast<const char*>(backup->data()), backup->size()));
    } else if (mode == "spaces") {
        file = folder / "browser passwords.csv";
        write_file(file,
                   "name,url,username,password\n"
                   "Bank,https://bank.example,ana,pw1\n"
                   ",,,\n"
                   "Shop,https://shop.example,ana,pw2\n"
                   "Mail,https://mail.example,ana,pw3\n");
    } else {
        file = folder / "exported backup.json";
    }
    transfer::TransferPrompts prompts;
    prompts.open_file = [file](QWidget&, transfer::PathAnswer answer) { answer(file); };
    prompts.save_file = [file](QWidget&, const std::filesystem::path&, const std::string&,
                               transfer::PathAnswer answer) { answer(file); };
    context.globals().set(std::move(prompts));

    QPointer<QWidget> own;
    framework::Subscription fetcher;
    if (mode == "import") {
        transfer::open_import_window(context, nullptr);
    } else if (mode == "spaces") {
        // No stored space in the scratch vault: the offered ones are handed in.
        own = new transfer::ImportWindow(
            context,
            transfer::OfferedSpaces{{{{0x5A}, "Family"}, {{0x5B}, "Work"}}, vault::IdBytes{0x5B}});
        window::open_standalone_window(*own, window::StandaloneWindowOptions{}, context, nullptr);
        fetcher =
            context.globals().observe<Session>([&context, started = false](const Session&) mutable {
                if (!started) {
                    started = true;
                    context.globals().set(
                        icons::IconProgress{std::pair<std::uint64_t, std::uint64_t>(0, 3)});
                }
            });
    } else {
        transfer::open_export_window(context, nullptr);
    }
    const auto* open = context.globals().find<transfer::OpenWindows>();
    QWidget* window = mode == "spaces"   ? own.data()
                      : open == nullptr  ? nullptr
                      : mode == "import" ? open->import_window.data()
                                         : open->export_window.data();
    if (window == nullptr || !QTest::qWaitForWindowExposed(window->windowHandle(),
                                                           platform::testing::x11_wait_bound_ms)) {
        give_up("the window never showed");
    }
    x11_testing::ElementAnswers answers(
        *window, shown_text,
        {{"shot",
          [window](const std::string& path) -> std::optional<std::string> {
              if (!shot(*window, path)) {
                  return "shot " + path + " failed";
              }
              return "shot " + path + " " + std::to_string(window->width()) + " " +
                     std::to_string(window->height());
          }},
         {"step",
          [window](const std::string&) -> std::optional<std::string> {
              if (auto* import = qobject_cast<transfer::ImportWindow*>(window)) {
                  return "step " + transfer::import_step_name(import->controller()).toStdString();
              }
              auto* view = qobject_cast<transfer::ExportWindow*>(window);
              return std::string("step ") + (view->state().saved    ? "saved"
                                             : view->state().saving ? "saving"
                                                                    : "form");
          }},
         {"file",
          [file](const std::string&) -> std::optional<std::string> {
              return "file " + file.string();
          }},
         {"icons", [&context](const std::string& counts) -> std::optional<std::string> {
              std::uint64_t done = 0;
              std::uint64_t total = 0;
              icons::IconProgress progress;
              if (std::sscanf(counts.c_str(), "%lu %lu", &done, &total) == 2) {
                  progress.value = std::pair(done, total);
              }
              context.globals().set(progress);
              return std::string("icons set");
          }}});
    say("ready");
    const int status = QApplication::exec();
    delete own.data();
    return status;
}
