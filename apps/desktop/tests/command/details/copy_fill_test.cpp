/*
 * Runs copying, page filling and the saving of waiting codes through a real command window, with
 * the vault store in a temporary directory. Each test writes its items with unlock(), runs
 * actions, then reads the outcome from where it landed: the fake clipboard, the toast, the
 * requester's records, usage.json or the store. Time moves when a test advances scheduler_, so
 * hiding, the end of the copied mark and the clearing of the clipboard happen at chosen points.
 * Reading the store takes the vault's lock, which release() has to give back before the code under
 * test runs again.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "../../design/design_fixture.h"
#include "account/accounts.h"
#include "base/globals/code_links.h"
#include "base/globals/globals.h"
#include "command/details/copy_field.h"
#include "command/details/fill_actions.h"
#include "command/details/opening.h"
#include "command/list/list_globals.h"
#include "command/list/list_selection.h"
#include "command/row_actions/row_action_strip.h"
#include "command/testing/fake_fill_requester.h"
#include "command/window/command_window_view.h"
#include "platform/files.h"
#include "session/session.h"
#include "shared/forward/hide_app.h"
#include "sync/account/account_service.h"
#include "sync/account/usage_counters.h"
#include "vault/store/items.h"
#include "vault/testing/store_fixture.h"
#include "vault/totp/totp.h"
#include "window/ordered_out.h"
#include "window/testing/fake_window_system.h"
#include "window/toast.h"
#include "window/window_animation.h"

namespace vorlamen::command::details {
namespace {

using namespace std::chrono_literals;

// Keeps the plain text of the last write. Refusal is played through owned(): after a refused write
// the contents are still stored, so a test must look at the ownership or the outcome, not at the
// text.
class FakeClipboard final : public ClipboardPort {
  public:
    void write(std::unique_ptr<QMimeData> data) override {
        ++writes;
        contents = data->data(QStringLiteral("text/plain"));
        // Clipboard managers such as Klipper look for this format before they keep an entry. Its
        // presence alone is recorded, not the value it carries.
        hinted = data->hasFormat(QStringLiteral("x-kde-passwordManagerHint"));
        owned_now = !refuse;
    }
    std::optional<bool> owned() const override { return owned_now; }
    std::optional<QByteArray> text() const override {
        return contents.isEmpty() ? std::nullopt : std::optional<QByteArray>(contents);
    }
    void clear() override { contents.clear(); }

    bool refuse = false;
    bool owned_now = true;
    bool hinted = false;
    int writes = 0;
    QByteArray contents;
};

// Gives each call a fresh id, so items with equal titles stay distinct. Both times are fixed at
// 1000, which lets a test recognise a later save by an updated_at of 1001 or more.
vault::Item item_of(std::string_view title, vault::ItemContent content) {
    vault::Item item;
    item.id = vault::new_item_id();
    item.title = vault::SecretString(title);
    item.content = std::move(content);
    item.created_at = 1000;
    item.updated_at = 1000;
    return item;
}

// An empty password makes a login without one, and the default user name ann is then what a
// main-field copy falls back to. Sites are kept as typed, with or without a scheme, because the
// fill rules depend on that.
vault::Item login_of(std::string_view title, std::string_view password,
                     std::vector<std::string_view> sites, std::string_view username = "ann") {
    vault::Login login;
    login.username = vault::SecretString(username);
    login.password = vault::SecretString(password);
    for (const std::string_view site : sites) {
        login.urls.emplace_back(site);
    }
    return item_of(title, std::move(login));
}

// Builds the same record on each call, so a test can compare a stored code with a new
// github_code() by value.
vault::TotpRecord github_code() {
    // RFC 6238's SHA-1 key.
    const std::string key = "12345678901234567890";
    auto record =
        vault::TotpRecord::make(vault::SecretBytes(std::span(
                                    reinterpret_cast<const std::uint8_t*>(key.data()), key.size())),
                                vault::TotpAlgorithm::SHA1, 6, 30);
    EXPECT_TRUE(record);
    return *record;
}

// A file that cannot be opened reads as an empty string. Binary mode keeps the bytes unchanged, so
// two reads can be compared exactly.
std::string file_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class CopyFillTest : public design::testing::DesignTest {
  protected:
    // The globals go in before CommandWindow::open, so that the window system and the animation
    // setting are there from the start. A failed ASSERT here makes gtest skip the test body and go
    // on to TearDown, where view_ may still be null.
    void SetUp() override {
        DesignTest::SetUp();
        context_.globals().set(
            window::WindowSystemChoice{std::make_shared<window::testing::FakeWindowSystem>()});
        context_.globals().set(window::AnimationSetting{[] { return false; }});
        install_start_up_globals(context_);
        install_session(context_);
        install_page_request(context_);
        auto base = vault::parse_url("http://127.0.0.1:9/");
        auto api = sync::ApiClient::create(*base, std::nullopt);
        ASSERT_TRUE(api);
        // The service works in the app folder under dir_, the same place where uses_of() looks for
        // usage.json.
        auto service = sync::AccountService::create(
            sync::AccountServiceParts{*api, dir_ / "app", nullptr, nullptr});
        ASSERT_TRUE(service);
        context_.globals().set(Accounts{std::move(*service)});
        view_.reset(CommandWindow::open(context_, nullptr));
        view_->show();
    }
    void TearDown() override {
        // The toast window is the run's; it must not outlive this test's context.
        if (const auto* state = context_.globals().find<window::ToastState>()) {
            delete state->window.data();
        }
        view_.reset();
    }

    // Opens the vault with `items` and selects the row of `selected`.
    void unlock(std::vector<vault::Item> items) {
        // The items are saved while the store is still a local; open_session then takes it over,
        // and later access goes through store(). Picking a row is left to press_enter_on() or
        // select_list_row().
        vault::VaultStore store = vault::testing::create_store(dir_ / "vault.sqlite", account_);
        for (const vault::Item& item : items) {
            EXPECT_TRUE(vault::save_item(store, item).has_value());
        }
        open_session(context_, std::move(store));
        view_->reload_vault_view();
    }
    // Locks the session's vault and parks the guard in guard_, so the reference is good until
    // release(). The argument of emplace is evaluated before the old guard is dropped, so a second
    // call without release() in between would ask for the lock while it is still held. Needs an
    // open session, which unlock() provides.
    vault::VaultStore& store() {
        return guard_.emplace(*context_.globals().find<Session>()->vault->lock()).store();
    }
    void release() { guard_.reset(); }
    // The entries are refreshed first and the row is selected next, because confirm() receives no
    // id and has to go by the selection.
    void press_enter_on(const vault::ItemId& id) {
        view_->refresh_entries();
        select_list_row(view_->record(), ListRowTarget::item_row(id));
        command::confirm(view_->record(), *view_);
    }
    // The id must be in the current entries, which unlock() or offer() has brought up to date. An
    // index taken before a refresh may point at another row after it.
    std::size_t entry_index(const vault::ItemId& id) {
        return *view_->record().entries->index_of(id);
    }
    std::optional<FillAction> offer(const vault::ItemId& id) {
        view_->refresh_entries();
        return fill_actions_for_item(view_->record(), context_, entry_index(id));
    }
    std::optional<toast::Toast> toast_shown() const {
        const auto* state = context_.globals().find<window::ToastState>();
        if (state == nullptr || state->window.isNull()) {
            return std::nullopt;
        }
        const auto* toast = qobject_cast<const toast::ToastView*>(state->window.data());
        return toast != nullptr ? std::optional(toast->toast()) : std::nullopt;
    }
    std::string toast_title() const {
        const auto shown = toast_shown();
        return shown ? shown->message.toStdString() : "";
    }
    // No toast and a toast without a detail both come back empty, so a check for a missing detail
    // needs a title check beside it.
    std::optional<std::string> toast_detail() const {
        const auto shown = toast_shown();
        if (!shown || !shown->detail) {
            return std::nullopt;
        }
        return shown->detail->toStdString();
    }
    // Reads the file and not the service's memory, so a count here proves that the use was saved.
    // A missing file and an item without recorded uses both give an empty list.
    std::vector<std::int64_t> uses_of(const vault::ItemId& id) {
        const auto read = sync::read_usage_counters(file_text(dir_ / "app" / "usage.json"));
        if (!read || !read->contains(id.bytes())) {
            return {};
        }
        return read->at(id.bytes());
    }
    void set_page(std::string_view address) {
        set_foreground_context(context_, vault::parse_url(address).value());
    }
    std::shared_ptr<testing::FakeFillRequester> install_requester() {
        auto requester = std::make_shared<testing::FakeFillRequester>();
        context_.globals().set(FillRequesterGlobal{requester});
        return requester;
    }

    // Members are destroyed in reverse order: guard_ lets go of the vault first, and the directory
    // that holds the database goes last.
    vault::testing::TempDir dir_;
    vault::testing::TestAccount account_ = vault::testing::make_account();
    std::unique_ptr<CommandWindowView> view_;
    FakeClipboard clipboard_;
    std::optional<sync::SharedVault::Guard> guard_;
};

TEST_F(CopyFillTest, EnterCopiesTheLoginsPasswordAndItLeavesAt90Seconds) {
    const vault::Item bank = login_of("Bank", "hunter2", {});
    unlock({bank});
    std::optional<FillAction> action = offer(bank.id);
    ASSERT_TRUE(action);
    EXPECT_EQ(action->kind, FillKind::CopyMainField);
    // The copy goes to the fake clipboard here; Enter reaches the same function.
    const CopyPorts ports{&clipboard_};
    ASSERT_EQ(copy_entry_main_field(*view_, context_, bank.id, ports), CopyOutcome::Copied);
    EXPECT_EQ(clipboard_.contents, "hunter2");
    EXPECT_TRUE(clipboard_.hinted);
    EXPECT_EQ(toast_title(), "Password copied");
    EXPECT_EQ(toast_detail(), "Leaves the clipboard in 90 s");
    EXPECT_EQ(view_->record().copied, (CopiedMark{CopiedMark::What::Field, bank.id}));
    scheduler_.advance(0ms);
    EXPECT_FALSE(view_->isVisible());
    EXPECT_TRUE(window::ordered_out_contains(*view_, context_));
    scheduler_.advance(2s);
    EXPECT_FALSE(view_->record().copied);
    EXPECT_EQ(uses_of(bank.id).size(), 1u);
    // Together with the 2 s above this makes the 90 s named in the toast, and the clipboard then
    // reads as empty.
    scheduler_.advance(88s);
    EXPECT_FALSE(clipboard_.text());
}

TEST_F(CopyFillTest, CopyRules) {
    vault::Identity identity;
    identity.first_name = vault::SecretString("Ann");
    identity.email = vault::SecretString("ann@example.com");
    vault::Item person = item_of("Ann", std::move(identity));
    vault::Item note = vault::testing::note_item("Mail");
    note.notes = vault::SecretString("the note");
    vault::Item login = login_of("Bank", "", {}, "ann");
    login.notes = vault::SecretString("remember");
    login.fields.push_back({vault::SecretString("Recovery word"), vault::SecretString("tulip"),
                            vault::FieldKind::Text});
    vault::Wifi wifi;
    wifi.ssid = vault::SecretString("HomeNet");
    vault::Item network = item_of("Home", std::move(wifi));
    vault::Item trashed = login_of("Old", "pw", {});
    unlock({person, note, login, network, trashed});
    // Trashing goes straight to the store, after the window has loaded its rows; the copies at the
    // end are still expected to yield nothing.
    ASSERT_TRUE(vault::trash_item(store(), trashed.id, 5));
    release();
    const CopyPorts ports{&clipboard_};

    struct Row {
        const char* name;
        vault::ItemId id;
        FieldRef field;
        const char* value;
        const char* title;
        bool detail;
    };
    const Row rows[] = {
        {"an identity's email is plain",
         person.id,
         {DetailField::Email, 0},
         "ann@example.com",
         "Email copied",
         false},
        {"a note is always secret",
         note.id,
         {DetailField::Note, 0},
         "the note",
         "Note copied",
         true},
        {"notes are always secret",
         login.id,
         {DetailField::Notes, 0},
         "remember",
         "Notes copied",
         true},
        {"a custom field quotes its label",
         login.id,
         {DetailField::Custom, 0},
         "tulip",
         "“Recovery word” copied",
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto copied = copy_item_field(*view_, context_, row.id, row.field, ports);
        ASSERT_TRUE(copied);
        EXPECT_EQ(clipboard_.contents, row.value);
        EXPECT_EQ(copied->title, row.title);
        EXPECT_EQ(copied->detail.has_value(), row.detail);
    }
    // The list's copy: a login without a password copies its user name, a network its name.
    ASSERT_EQ(copy_entry_main_field(*view_, context_, login.id, ports), CopyOutcome::Copied);
    EXPECT_EQ(clipboard_.contents, "ann");
    EXPECT_EQ(toast_title(), "Username copied");
    EXPECT_FALSE(toast_detail());
    ASSERT_EQ(copy_entry_main_field(*view_, context_, network.id, ports), CopyOutcome::Copied);
    EXPECT_EQ(clipboard_.contents, "HomeNet");
    EXPECT_EQ(toast_title(), "Network name copied");
    // A trashed item copies nothing, nor its code in the details.
    const int writes = clipboard_.writes;
    // The contents would still be HomeNet after a declined copy, so the number of writes is
    // compared; it would also catch a second write of the same value.
    EXPECT_EQ(copy_entry_main_field(*view_, context_, trashed.id, ports), CopyOutcome::Nothing);
    EXPECT_FALSE(copy_item_field(*view_, context_, trashed.id, {DetailField::Totp, 0}, ports));
    EXPECT_EQ(clipboard_.writes, writes);
    // Clearing off: a secret's toast has no detail; an absent global counts as on.
    context_.globals().set(ClearClipboard{false});
    EXPECT_FALSE(copied_toast_detail(context_.globals(), true));
    context_.globals().set(ClearClipboard{true});
    EXPECT_TRUE(copied_toast_detail(context_.globals(), true));
    framework::AppGlobals bare;
    EXPECT_TRUE(copied_toast_detail(bare, true));
}

TEST_F(CopyFillTest, ARefusedCopyRecordsNothing) {
    const vault::Item bank = login_of("Bank", "hunter2", {});
    unlock({bank});
    // The write still happens; the fake then reports that it does not own the clipboard, and that
    // is what turns the outcome into Refused.
    clipboard_.refuse = true;
    EXPECT_EQ(copy_entry_main_field(*view_, context_, bank.id, CopyPorts{&clipboard_}),
              CopyOutcome::Refused);
    EXPECT_EQ(toast_title(), "Something went wrong. Try again.");
    EXPECT_FALSE(view_->record().copied);
    EXPECT_TRUE(uses_of(bank.id).empty());
    // The advance gives a queued hide its chance to run, so a window that is still visible was not
    // told to hide.
    scheduler_.advance(0ms);
    EXPECT_TRUE(view_->isVisible());
}

TEST_F(CopyFillTest, AnUnsavedUseStillCopiesAndKeepsTheOldFile) {
    const vault::Item bank = login_of("Bank", "hunter2", {});
    unlock({bank});
    const CopyPorts ports{&clipboard_};
    ASSERT_EQ(copy_entry_main_field(*view_, context_, bank.id, ports), CopyOutcome::Copied);
    const std::filesystem::path usage = dir_ / "app" / "usage.json";
    const std::string before = file_text(usage);
    // A folder where the temporary file would go fails the write, even for root.
    std::filesystem::create_directories(platform::temporary_path_for(usage) / "inside");
    // Emptied so that the hunter2 checked below can come from the second copy alone.
    clipboard_.contents.clear();
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(copy_entry_main_field(*view_, context_, bank.id, ports), CopyOutcome::Copied);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(log.starts_with("vorlamen: could not save usage.json: ")) << log;
    EXPECT_EQ(log.find("hunter2"), std::string::npos);
    EXPECT_EQ(clipboard_.contents, "hunter2");
    // The new counters go to a temporary file first, so a failure there leaves the old bytes in
    // place.
    EXPECT_EQ(file_text(usage), before);
}

TEST_F(CopyFillTest, TheRowsCodeIsTheCurrentOne) {
    vault::Item login = login_of("GitHub", "pw", {});
    login.content.login()->totp = github_code();
    unlock({login});
    ASSERT_EQ(copy_entry_code(*view_, context_, login.id, CopyPorts{&clipboard_}),
              CopyOutcome::Copied);
    const std::string now_code(vault::current_code(github_code()).code.view());
    const std::string later_code(
        vault::current_code(github_code(), platform::system_clock()).code.view());
    EXPECT_TRUE(clipboard_.contents == now_code.c_str() ||
                clipboard_.contents == later_code.c_str());
    EXPECT_EQ(toast_title(), "Verification code copied");
    EXPECT_EQ(view_->record().copied, (CopiedMark{CopiedMark::What::Code, login.id}));
}

TEST_F(CopyFillTest, FillsGoOnlyToTheirOwnPages) {
    const vault::Item example = login_of("Example", "pw", {"example.com"});
    const vault::Item https_only = login_of("Secure", "pw", {"https://example.com"});
    vault::CreditCard card_content;
    card_content.number = vault::SecretString("4111111111111111");
    const vault::Item card = item_of("Visa", std::move(card_content));
    unlock({example, https_only, card});
    auto requester = install_requester();

    set_page("https://www.example.com/login");
    ASSERT_EQ(offer(example.id)->kind, FillKind::SignInOnPage);
    press_enter_on(example.id);
    ASSERT_EQ(requester->records.size(), 1u);
    // The page in front is the one to fill, so open is null and new_tab is false. Signing in sets
    // submit to true, unlike the open-and-fill request below.
    EXPECT_EQ(requester->records[0],
              R"({"type":"fill_page","item":")" + example.id.to_string() +
                  R"(","url":"https://www.example.com/login","open":null,"submit":true,)"
                  R"("new_tab":false})");
    EXPECT_EQ(uses_of(example.id).size(), 1u);
    scheduler_.advance(0ms);
    EXPECT_FALSE(view_->isVisible());

    view_->show();
    set_page("http://www.example.com/login");
    // The host fits but the page is plain http, so this login is not filled there. Its saved https
    // address is opened and filled instead, without submitting.
    const std::optional<FillAction> open_and_fill = offer(https_only.id);
    ASSERT_EQ(open_and_fill->kind, FillKind::OpenAndFill);
    run_fill_action(*view_, context_, entry_index(https_only.id));
    ASSERT_EQ(requester->records.size(), 2u);
    EXPECT_NE(requester->records[1].find(
                  R"("url":"https://example.com/","open":"https://example.com/","submit":false)"),
              std::string::npos)
        << requester->records[1];

    // A card has no site of its own. On this plain http page it is offered for copying, while http
    // on localhost is accepted for filling.
    set_page("http://shop.example.com/");
    EXPECT_EQ(offer(card.id)->kind, FillKind::CopyMainField);
    set_page("http://localhost:8080/");
    EXPECT_EQ(offer(card.id)->kind, FillKind::FillOnPage);
}

TEST_F(CopyFillTest, WithoutAPageTheSiteOpensInANewTabOrTheBrowser) {
    vault::Item google = login_of("Example", "", {"example.com"});
    unlock({google});
    auto requester = install_requester();
    ASSERT_EQ(offer(google.id)->kind, FillKind::SignInInNewTab);
    run_fill_action(*view_, context_, entry_index(google.id));
    ASSERT_EQ(requester->records.size(), 1u);
    EXPECT_NE(requester->records[0].find(
                  R"("url":"https://example.com/","open":null,"submit":true,"new_tab":true)"),
              std::string::npos);

    // No bridge: the default browser opens the site and the password is copied.
    context_.globals().set(FillRequesterGlobal{});
    // A small xdg-open script goes into its own folder at the front of PATH, so the test sees
    // which address would be opened and no real browser starts.
    QTemporaryDir bin;
    QFile script(bin.filePath("xdg-open"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The script writes one argument per line beside itself under a .tmp name and then renames the
    // file, so the waiting loop cannot see it half written.
    script.write(
        "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args.tmp\"; mv \"$0.args.tmp\" \"$0.args\"\n");
    // Closing flushes the script and, on Linux, has to come before it runs: executing a file that
    // is still open for writing fails as busy.
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray old_path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin.path()) + ":" + old_path);
    ASSERT_EQ(offer(google.id)->kind, FillKind::VisitSite);
    run_fill_action(*view_, context_, entry_index(google.id));
    qputenv("PATH", old_path);
    QFile args(bin.filePath("xdg-open.args"));
    // The script runs in another process; 500 rounds of 10 ms wait up to 5 s for its file.
    for (int i = 0; i < 500 && !args.exists(); ++i) {
        QThread::msleep(10);
    }
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    EXPECT_EQ(args.readAll(), "https://example.com/\n");
    // The empty password makes the copy fall back to the user name. run_fill_action is given no
    // ports, so the toast and not clipboard_ shows what was copied.
    EXPECT_EQ(toast_title(), "Username copied");
}

TEST_F(CopyFillTest, TheStripFollowsTheBridgeComingAndGoing) {
    const vault::Item google = login_of("Example", "", {"example.com"});
    unlock({google});
    view_->refresh_entries();
    select_list_row(view_->record(), ListRowTarget::item_row(google.id));
    view_->redraw();
    QCoreApplication::processEvents();
    const auto fill_label = [&] {
        for (const StripButton& button : view_->row_action_strip()->state().buttons) {
            if (button.id == "fill") {
                return button.label.toStdString();
            }
        }
        return std::string("<none>");
    };
    ASSERT_EQ(fill_label(), "Open site");

    // Each change of the requester redraws the strip at once, with no other refresh between.
    auto waiting = std::make_shared<testing::FakeFillRequester>();
    waiting->ready = false;
    // The cases run in order on one window, since each tests the step from the one before: the
    // label goes from Open site to Sign in, Open site, Open site and Sign in.
    const struct {
        const char* name;
        std::shared_ptr<testing::FakeFillRequester> requester;
        const char* label;
    } cases[] = {
        {"a ready extension", std::make_shared<testing::FakeFillRequester>(), "Sign in"},
        {"no bridge", nullptr, "Open site"},
        {"an extension not yet paired", waiting, "Open site"},
        {"a ready one again", std::make_shared<testing::FakeFillRequester>(), "Sign in"},
    };
    for (const auto& c : cases) {
        context_.globals().set(FillRequesterGlobal{c.requester});
        EXPECT_EQ(fill_label(), c.label) << c.name;
    }
}

TEST_F(CopyFillTest, AWaitingCodeIsAddedToALogin) {
    const vault::Item github = login_of("GitHub", "pw", {"github.com"});
    unlock({github});
    code_links::set_waiting_link(
        context_, vault::OtpauthEntry{vault::SecretString("GitHub"), vault::SecretString("ann"),
                                      github_code()});
    // Without the link this login would offer to open its site; the waiting code comes before
    // that.
    ASSERT_EQ(offer(github.id)->kind, FillKind::AddCode);
    run_fill_action(*view_, context_, entry_index(github.id));
    auto stored = vault::read_item(store(), github.id);
    release();
    ASSERT_TRUE(stored);
    ASSERT_TRUE(stored->content.login()->totp);
    EXPECT_EQ(*stored->content.login()->totp, github_code());
    // item_of() stamped 1000, so 1001 is the least that proves the save moved the time on.
    EXPECT_GE(stored->updated_at, 1001);
    EXPECT_EQ(toast_title(), "Verification code added to GitHub.");
    EXPECT_FALSE(code_link_waiting(context_.globals()));
    EXPECT_EQ(uses_of(github.id).size(), 1u);
    scheduler_.advance(0ms);
    EXPECT_FALSE(view_->isVisible());
    // With a code it offers to replace it.
    code_links::set_waiting_link(
        context_, vault::OtpauthEntry{vault::SecretString("GitHub"), vault::SecretString("ann"),
                                      github_code()});
    EXPECT_EQ(offer(github.id)->kind, FillKind::ReplaceCode);
}

TEST_F(CopyFillTest, WithTwoCodesTheWindowStaysAndViewOnlyChangesNothing) {
    const vault::Item first = login_of("A", "pw", {});
    unlock({first});
    // One link is used up by the add and one is left, so the window has to stay for it.
    for (int i = 0; i < 2; ++i) {
        code_links::set_waiting_link(
            context_, vault::OtpauthEntry{vault::SecretString("A"), {}, github_code()});
    }
    run_fill_action(*view_, context_, entry_index(first.id));
    scheduler_.advance(0ms);
    EXPECT_TRUE(view_->isVisible());
    EXPECT_TRUE(code_link_waiting(context_.globals()));
}

TEST_F(CopyFillTest, ReplaceCodeHandsTheFormTheWaitingLink) {
    vault::Item login = login_of("GitHub", "pw", {});
    // An item that already has a code is not changed in place: the edit form gets the link, and
    // the recording opener keeps the call.
    login.content.login()->totp = github_code();
    unlock({login});
    auto opener = std::make_shared<testing::RecordingFormOpener>();
    context_.globals().set(ItemFormOpenerGlobal{opener});
    // The slash, question mark and hash in the account would end the path segment or the path
    // itself if they were not escaped.
    code_links::set_waiting_link(
        context_, vault::OtpauthEntry{vault::SecretString(""), vault::SecretString("ann/x?#"),
                                      github_code()});
    run_fill_action(*view_, context_, entry_index(login.id));
    ASSERT_EQ(opener->calls.size(), 1u);
    const std::string prefix = "edit " + login.id.to_string() + " with ";
    ASSERT_TRUE(opener->calls[0].starts_with(prefix));
    const std::string link = opener->calls[0].substr(prefix.size());
    EXPECT_EQ(vault::read_otpauth_uri(link), github_code());
    // The account names the code as one path segment.
    EXPECT_TRUE(link.starts_with("otpauth://totp/ann%2Fx%3F%23?")) << link;
    EXPECT_TRUE(code_link_waiting(context_.globals())) << "the form's save takes it";
}

TEST_F(CopyFillTest, SavingThePagesSiteThenFilling) {
    const vault::Item shop = login_of("Shop", "pw", {});
    unlock({shop});
    auto requester = install_requester();
    // 443 is the default port of https and drops out of the parsed address, while path and query
    // stay.
    set_page("https://shop.example.com:443/cart?x=1");
    view_->refresh_entries();
    const ListEntry& entry = (*view_->record().entries)[entry_index(shop.id)];
    const std::optional<ItemMenuSubject> subject = row_fill_availability(*view_, context_, entry);
    ASSERT_TRUE(subject);
    ASSERT_TRUE(subject->site_to_save);
    EXPECT_EQ(subject->site_to_save->href(), "https://shop.example.com/cart?x=1");
    save_site_and_fill(*view_, context_, shop.id, *subject->site_to_save);
    auto stored = vault::read_item(store(), shop.id);
    release();
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->content.login()->urls.size(), 1u);
    // The item stores the origin alone; the fill request below still names the full page address.
    EXPECT_EQ(stored->content.login()->urls[0].view(), "https://shop.example.com");
    ASSERT_EQ(requester->records.size(), 1u);
    EXPECT_NE(requester->records[0].find(
                  R"("url":"https://shop.example.com/cart?x=1","open":null,"submit":false)"),
              std::string::npos);

    // A trashed item fails as a missing one.
    ASSERT_TRUE(vault::trash_item(store(), shop.id, 5));
    release();
    ::testing::internal::CaptureStderr();
    // The site was taken before the item went to the trash, so the save itself has to notice, and
    // it reports the failure on stderr.
    save_site_and_fill(*view_, context_, shop.id, *subject->site_to_save);
    EXPECT_TRUE(::testing::internal::GetCapturedStderr().starts_with(
        "vorlamen: could not save the site: "));
}

}  // namespace
}  // namespace vorlamen::command::details
