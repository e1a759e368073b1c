/*
 * Takes the import window through its steps, from the choice of a file through the backup's
 * password, the preview and the icons to the result, and checks the texts, the controller's state
 * and the vault. A test writes a file, hands it over through the queued dialog answer or
 * read_file, and waits for a named step before it acts on it. Reading and importing go on after a
 * click returns, so results are waited for and not read at once. Items stay in the vault between
 * windows of one test, which some cases use and others avoid with new files.
 */
#include "transfer/import_window.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "account/usage_events.h"
#include "base/actions/bindings.h"
#include "base/globals/standard_frame.h"
#include "base/i18n/translate.h"
#include "design/dialog_field.h"
#include "design/palette.h"
#include "icons/icon_progress.h"
#include "platform/testing/scoped_environment.h"
#include "tests/layout/layout_expect.h"
#include "transfer/open_windows.h"
#include "transfer/transfer_prompts.h"
#include "transfer/window_pieces.h"
#include "vault/store/server_rows.h"
#include "vault/testing/store_fixture.h"
#include "vault/transfer/backup_file.h"
#include "window_fixture.h"

namespace vorlamen::transfer {
namespace {

namespace fs = std::filesystem;

// Rows are numbered from 0 and differ in title, address and password. A longer file therefore
// starts with the same logins as a shorter one: a count of 2 gives Site 0 and Site 1, and 26 gives
// those two and 24 more.
std::string logins_csv(int count) {
    std::string csv = "name,url,username,password\n";
    for (int i = 0; i < count; ++i) {
        csv += "Site " + std::to_string(i) + ",https://site" + std::to_string(i) +
               ".example,ana,pw" + std::to_string(i) + "\n";
    }
    return csv;
}

// The program's own file dialog of the import starts in the home folder, wherever the program
// was started from.
TEST(ImportFilePrompt, StartsInTheHomeFolder) {
    // Two separate folders, so a dialog that simply opened in the current folder could not pass.
    vault::testing::TempDir home;
    vault::testing::TempDir started_in;
    platform::testing::ScopedEnvironment environment;
    environment.set("HOME", home.path().string());
    // The current folder belongs to the whole process, so it is remembered here and put back at
    // the end for the tests that follow.
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(started_in.path().string())));
    framework::testing::FakeScheduler scheduler;
    framework::AppContext context(*framework::Application::instance(), scheduler);
    QWidget window;
    bool answered = false;
    transfer_prompts(context).open_file(
        window, [&answered](std::optional<std::filesystem::path>) { answered = true; });
    auto* dialog = window.findChild<QFileDialog*>();
    ASSERT_NE(dialog, nullptr);
    // A temporary folder's path may run through a symbolic link, so the expected path is resolved
    // before the comparison.
    EXPECT_EQ(std::filesystem::path(dialog->directory().absolutePath().toStdString()),
              std::filesystem::canonical(home.path()));
    // Rejecting the dialog must still call back, with no file. The callback refers to a local
    // variable, so it has to run before the test returns.
    dialog->reject();
    EXPECT_TRUE(answered);
    QDir::setCurrent(before);
}

class ImportWindowTest : public testing::WindowFixture {
  protected:
    // The stream is a temporary, so the file is flushed and closed before the path is returned. A
    // file of the same name is overwritten.
    fs::path write_file(const std::string& name, const std::string& bytes) {
        const fs::path path = account_.dir / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    void click(QWidget& window, const char* id) {
        auto* button = find(window, id);
        ASSERT_NE(button, nullptr) << id;
        // Qt ignores click() on a disabled button. Without this check the test would fail only
        // later, as a step that never comes.
        ASSERT_TRUE(button->isEnabled()) << id;
        button->click();
    }
    // Waits for the step and doesn't just compare it. It suits only a step the window is not in
    // yet, because it is satisfied at once by the current one.
    bool in_step(ImportWindow& window, const char* name) {
        return settle([&] { return import_step_name(window.controller()) == name; });
    }
};

// The events every test of this program records, as their objects; the sink is process-wide.
std::vector<nlohmann::ordered_json>& recorded_events() {
    // Both are static: the sink can be installed only once for all tests here, and its function
    // keeps adding to the same list until the program ends.
    static std::vector<nlohmann::ordered_json> events;
    static const bool installed = [] {
        set_usage_events_enabled(true);
        return install_usage_sink(
            {[](nlohmann::ordered_json event) { events.push_back(std::move(event)); }, "install"});
    }();
    (void)installed;
    return events;
}

TEST_F(ImportWindowTest, ImportsACsvInTwoBatchesAndDeletesTheExport) {
    // This first call also installs the sink, so it must come before the import. Clearing drops
    // what earlier tests recorded.
    recorded_events().clear();
    const fs::path csv = write_file("logins.csv", logins_csv(26));
    ImportWindow window(context_, {});
    int notices = 0;
    // The returned handle keeps the observer alive, so it is held until the count has been
    // checked.
    auto counting = context_.globals().observe<Session>([&notices](const Session&) { ++notices; });
    answers_.push_back(csv);
    click(window, "choose-file");
    ASSERT_TRUE(in_step(window, "preview"));
    const QString preview = shown_texts(window);
    EXPECT_TRUE(preview.contains("Logins\n26")) << preview.toStdString();
    EXPECT_TRUE(preview.contains("Import 26 items")) << preview.toStdString();
    EXPECT_EQ(find(window, "import-space"), nullptr) << "no space is offered";

    click(window, "import");
    ASSERT_TRUE(in_step(window, "done"));
    EXPECT_TRUE(shown_texts(window).contains("26 items imported"));
    EXPECT_EQ(items(vault::ItemFilter::Live).size(), 26u);
    // 26 items make two batches, 25 and 1, so a notice after each batch would count 2 here.
    EXPECT_EQ(notices, 1) << "one notice for the whole run, at its end";
    ASSERT_EQ(recorded_events().size(), 1u);
    EXPECT_EQ(recorded_events()[0]["event"], "imported");
    EXPECT_EQ(recorded_events()[0]["properties"]["from"], "csv");
    // The event carries a range and not the number itself: 26 falls into "11-100".
    EXPECT_EQ(recorded_events()[0]["properties"]["items"], "11-100");
    const auto* open = context_.globals().find<OpenWindows>();
    ASSERT_NE(open, nullptr);
    // Both counts have to be back at zero after the run. One left above zero would make the
    // program act as if an import were still going on.
    EXPECT_EQ(open->imports_running, 0u);
    const auto* hold = context_.globals().find<VaultNoticeHold>();
    ASSERT_NE(hold, nullptr);
    EXPECT_EQ(hold->count, 0u);

    click(window, "delete-export");
    EXPECT_FALSE(fs::exists(csv));
    EXPECT_TRUE(shown_texts(window).contains("The file was deleted."));
}

TEST_F(ImportWindowTest, ThePreviewSaysHowManyColumnsAreLeftBehind) {
    struct Case {
        const char* csv;
        const char* note;
    };
    // One unknown column, two, and none: the first two pin the singular and the plural. A null
    // note means that the sentence must not appear at all.
    const Case cases[] = {
        {"name,url,username,password,custom_fields\nSite,https://a.example,ana,pw,x\n",
         "1 column of the file won't be imported."},
        {"name,url,username,password,custom_fields,color\nSite,https://a.example,ana,pw,x,y\n",
         "2 columns of the file won't be imported."},
        {"name,url,username,password\nSite,https://a.example,ana,pw\n", nullptr},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.csv);
        const fs::path csv = write_file("columns.csv", row.csv);
        // No case goes past the preview, so nothing is saved and the same login counts as new each
        // time, although each case overwrites the same file.
        ImportWindow window(context_, {});
        answers_.push_back(csv);
        click(window, "choose-file");
        ASSERT_TRUE(in_step(window, "preview"));
        const QString shown = shown_texts(window);
        EXPECT_TRUE(shown.contains("Logins\n1")) << shown.toStdString();
        if (row.note != nullptr) {
            EXPECT_TRUE(shown.contains(QString::fromUtf8(row.note))) << shown.toStdString();
        } else {
            EXPECT_FALSE(shown.contains("won't be imported")) << shown.toStdString();
        }
    }
}

TEST_F(ImportWindowTest, TheIconStepCountsWithTheFetcher) {
    const fs::path csv = write_file("three.csv", logins_csv(3));
    ImportWindow window(context_, {});
    // A stand-in for the fetcher: the run's one notice starts its work.
    auto fetcher = context_.globals().observe<Session>([this](const Session&) {
        // The pair is the icons done and the total. It is set from within the notice, so the
        // window finds work waiting and stops at the icon step before the result.
        context_.globals().set(icons::IconProgress{std::pair<std::uint64_t, std::uint64_t>(0, 3)});
    });
    answers_.push_back(csv);
    click(window, "choose-file");
    ASSERT_TRUE(in_step(window, "preview"));
    click(window, "import");
    ASSERT_TRUE(in_step(window, "icons"));
    // Dropping the handle ends the observer, so no later notice can set the progress back to 0 of
    // 3.
    fetcher = {};
    context_.globals().set(icons::IconProgress{std::pair<std::uint64_t, std::uint64_t>(2, 3)});
    // This points into the controller's state and holds only while the step is the current one, so
    // it is read before the progress changes again.
    const auto* icons = std::get_if<ImportStep::Icons>(&window.controller().state().step.value);
    ASSERT_NE(icons, nullptr);
    EXPECT_EQ(icons->icons_done, 2u);
    EXPECT_EQ(icons->icons_total, 3u);
    // Progress without a pair means that no icons are being fetched, which lets the window go on
    // to the result.
    context_.globals().set(icons::IconProgress{});
    ASSERT_TRUE(in_step(window, "done"));
    EXPECT_TRUE(shown_texts(window).contains("3 items imported"));
}

// Each step of the window fits it at its size, in both languages: the choice of a file and its
// error, the backup's password and its refusal, the preview alone, into a space with skipped
// items, with a dropped column and the space menu open, and the result before and after the
// export is deleted.
TEST_F(ImportWindowTest, EveryStepFitsTheWindow) {
    auto backup =
        vault::encode_backup({vault::testing::note_item("Kept")}, "backup password 1", 8192, 1, 1);
    ASSERT_TRUE(backup.has_value());
    const fs::path backup_path = write_file(
        "backup.json", std::string(reinterpret_cast<const char*>(backup->data()), backup->size()));
    const fs::path known = write_file("known.csv", logins_csv(2));
    {
        // Imports the two logins of this file up front, so that the skipped-items case below finds
        // them already in the vault.
        ImportWindow first(context_, {});
        first.read_file(known);
        ASSERT_TRUE(in_step(first, "preview"));
        click(first, "import");
        ASSERT_TRUE(in_step(first, "done"));
    }
    // The long name is there to strain the picker and the menu; the id at the end makes it the
    // default space.
    const OfferedSpaces spaces{{{{0x5A}, "Family of a rather long name"}, {{0x5B}, "Work"}},
                               vault::IdBytes{0x5A}};
    int files = 0;
    // A file of its own for each run, so that no run finds its items already imported.
    const auto fresh_csv = [&] {
        ++files;
        // The custom_fields column can't be imported, so each of these files also brings up the
        // note about a dropped column.
        return write_file("run" + std::to_string(files) + ".csv",
                          "name,url,username,password,custom_fields\nRun " + std::to_string(files) +
                              ",https://a.example,ana,pw,x\n");
    };
    struct Case {
        const char* name;
        bool offer_spaces;
        std::function<void(ImportWindow&)> apply;
    };
    const std::vector<Case> cases = {
        {"choose a file", false, [](ImportWindow&) {}},
        {"an unreadable file", false,
         [&](ImportWindow& window) {
             window.read_file(account_.dir / "missing.csv");
             // A failed read stays in the first step, so the end of the work is seen from busy and
             // not from a new step.
             ASSERT_TRUE(settle([&] { return !window.controller().state().busy; }));
         }},
        {"the backup's password", false,
         [&](ImportWindow& window) {
             window.read_file(backup_path);
             ASSERT_TRUE(in_step(window, "password"));
         }},
        {"a wrong backup password", false,
         [&](ImportWindow& window) {
             window.read_file(backup_path);
             ASSERT_TRUE(in_step(window, "password"));
             QTest::keyClicks(find<QLineEdit>(window, "backup-password"), "wrong password");
             click(window, "open-backup");
             // The step is "password" before and after a wrong try, so waiting for the step would
             // succeed at once. Only busy tells when the try is over.
             ASSERT_TRUE(settle([&] { return !window.controller().state().busy; }));
         }},
        {"the preview", false,
         [&](ImportWindow& window) {
             // The first two of these 26 logins are already in the vault from the file imported
             // above; the other 24 are new.
             window.read_file(write_file("many.csv", logins_csv(26)));
             ASSERT_TRUE(in_step(window, "preview"));
         }},
        {"the preview into a space, items skipped", true,
         [&](ImportWindow& window) {
             window.read_file(known);
             ASSERT_TRUE(in_step(window, "preview"));
         }},
        {"the space menu open", true,
         [&](ImportWindow& window) {
             window.read_file(fresh_csv());
             ASSERT_TRUE(in_step(window, "preview"));
             // The menu is left open, so the layout is measured with it over the preview.
             click(window, "import-space");
         }},
        {"the result", false,
         [&](ImportWindow& window) {
             window.read_file(fresh_csv());
             ASSERT_TRUE(in_step(window, "preview"));
             click(window, "import");
             ASSERT_TRUE(in_step(window, "done"));
         }},
        {"the result, the export deleted", false,
         [&](ImportWindow& window) {
             window.read_file(fresh_csv());
             ASSERT_TRUE(in_step(window, "preview"));
             click(window, "import");
             ASSERT_TRUE(in_step(window, "done"));
             // This deletes the file from disk, which is why the case uses one of its own and not
             // a shared file.
             click(window, "delete-export");
         }},
    };
    // Spaces are offered only to the cases that ask for them, so the preview is measured both with
    // and without the picker.
    expect_each_case_fits(cases, [&](const Case& c) {
        return std::make_unique<ImportWindow>(context_, c.offer_spaces ? spaces : OfferedSpaces{});
    });
}

TEST_F(ImportWindowTest, TheSameFileAgainHasNothingNew) {
    const fs::path csv = write_file("logins.csv", logins_csv(3));
    {
        ImportWindow first(context_, {});
        first.read_file(csv);
        ASSERT_TRUE(in_step(first, "preview"));
        click(first, "import");
        ASSERT_TRUE(in_step(first, "done"));
    }
    ImportWindow again(context_, {});
    again.read_file(csv);
    ASSERT_TRUE(in_step(again, "preview"));
    const QString shown = shown_texts(again);
    EXPECT_TRUE(shown.contains("3 items are already in your keyring and will be skipped."));
    EXPECT_TRUE(shown.contains("Nothing new to import."));
    auto* import = find(again, "import");
    ASSERT_NE(import, nullptr);
    EXPECT_TRUE(shown.contains("Import 0 items"));
    EXPECT_FALSE(import->isEnabled());
    // Calls the import past the disabled button: the window has to refuse an empty import by
    // itself and stay in the preview.
    again.start_import();
    EXPECT_EQ(import_step_name(again.controller()), "preview");
}

TEST_F(ImportWindowTest, ABackupOpensWithItsPasswordAndOffersNoDeletion) {
    auto backup =
        vault::encode_backup({vault::testing::note_item("Kept")}, "backup password 1", 8192, 1, 1);
    ASSERT_TRUE(backup.has_value());
    const fs::path path = write_file(
        "backup.json", std::string(reinterpret_cast<const char*>(backup->data()), backup->size()));
    ImportWindow window(context_, {});
    window.read_file(path);
    ASSERT_TRUE(in_step(window, "password"));
    auto* input = find<QLineEdit>(window, "backup-password");
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->echoMode(), QLineEdit::Password);

    QTest::keyClicks(input, "wrong password");
    click(window, "open-backup");
    ASSERT_TRUE(settle([&] { return !window.controller().state().busy; }));
    EXPECT_TRUE(shown_texts(window).contains("Wrong backup password."));
    EXPECT_EQ(import_step_name(window.controller()), "password");

    // The refused text is still in the field, so it is cleared before the right password is typed.
    // The same input is used again, without a new lookup.
    input->clear();
    QTest::keyClicks(input, "backup password 1");
    // Enter in the field must do what a click on the button does.
    QTest::keyClick(input, Qt::Key_Return);
    ASSERT_TRUE(in_step(window, "preview"));
    click(window, "import");
    ASSERT_TRUE(in_step(window, "done"));
    // A backup is not offered for deletion as a plain export is, and the import leaves its file in
    // place.
    EXPECT_EQ(find(window, "delete-export"), nullptr);
    EXPECT_TRUE(fs::exists(path));
}

// The field's toggle shows what is typed; a wrong password keeps the text, the keyboard and the
// choice to see it in the field.
TEST_F(ImportWindowTest, TheBackupPasswordCanBeShownAndSurvivesAWrongTry) {
    auto backup =
        vault::encode_backup({vault::testing::note_item("Kept")}, "backup password 1", 8192, 1, 1);
    ASSERT_TRUE(backup.has_value());
    const fs::path path = write_file(
        "backup.json", std::string(reinterpret_cast<const char*>(backup->data()), backup->size()));
    ImportWindow window(context_, {});
    window.read_file(path);
    ASSERT_TRUE(in_step(window, "password"));
    auto* input = find<design::kit::TextInput>(window, "backup-password");
    ASSERT_NE(input, nullptr);
    // Looked up at each call because a redraw replaces the view around the input, while the input
    // itself stays the same object.
    const auto field = [&] { return find<design::DialogFieldView>(window, ""); };
    ASSERT_NE(field(), nullptr);
    EXPECT_EQ(field()->toggle(), nullptr) << "nothing to show yet";
    QTest::keyClicks(input, "wrong password");
    auto* toggle = qobject_cast<QAbstractButton*>(field()->toggle());
    ASSERT_NE(toggle, nullptr);
    toggle->click();
    EXPECT_EQ(input->echoMode(), QLineEdit::Normal);

    // A QPointer turns null when its object is deleted, which lets the test see that the old view
    // is really gone.
    QPointer<design::DialogFieldView> before = field();
    window.show();
    // The focus check after the wrong try needs a window that is shown and active.
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    input->setFocus();
    QTest::keyClick(input, Qt::Key_Return);
    ASSERT_TRUE(settle([&] { return !window.controller().state().busy; }));
    EXPECT_TRUE(input->hasFocus()) << "the keyboard stays for another try";
    // Waited for, since the old view may be deleted only once control is back in the event loop.
    // The input must not go with it, as the next lines read it.
    ASSERT_TRUE(settle([&] { return before.isNull(); })) << "the old field is dropped";
    EXPECT_EQ(input->text(), "wrong password");
    EXPECT_EQ(input->echoMode(), QLineEdit::Normal) << "still shown, as chosen";
    ASSERT_NE(field()->toggle(), nullptr);
    // The new view has a toggle of its own, and it has to act on the input that was carried over.
    qobject_cast<QAbstractButton*>(field()->toggle())->click();
    EXPECT_EQ(input->echoMode(), QLineEdit::Password);
    auto* caption = find<design::TextLabel>(window, "password-caption");
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->text(), "Wrong backup password.");
    EXPECT_EQ(field()->border_color(), design::palette::palette(context_.globals()).error);
}

// The destination menu opens over the step, upwards from the picker, whose border is marked
// while it is open.
TEST_F(ImportWindowTest, TheDestinationMenuOpensUpwardsOverThePreview) {
    const fs::path csv = write_file("logins.csv", logins_csv(2));
    // The second of the two spaces is the default, so showing "Work" proves that the given id is
    // used and not the first entry.
    ImportWindow window(
        context_, OfferedSpaces{{{{0x5A}, "Family"}, {{0x5B}, "Work"}}, vault::IdBytes{0x5B}});
    window.show();
    window.read_file(csv);
    ASSERT_TRUE(in_step(window, "preview"));
    EXPECT_TRUE(shown_texts(window).contains("Work")) << "the default space is shown";
    auto* picker = find<TargetPicker>(window, "import-space");
    ASSERT_NE(picker, nullptr);
    // The colour is copied before the menu opens, to compare with afterwards.
    const QColor closed = picker->border_color();
    click(window, "import-space");
    ASSERT_TRUE(window.controller().state().menu_open);
    // Lets pending layout and redraw events run, so the positions measured below are the final
    // ones.
    QCoreApplication::processEvents();
    // Opening the menu may redraw the step, so the picker is looked up again before it is
    // measured.
    picker = find<TargetPicker>(window, "import-space");
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->border_color(), design::palette::palette(context_.globals()).key_mark);
    EXPECT_NE(picker->border_color(), closed);
    auto* menu = find<QWidget>(window, "import-spaces-menu");
    ASSERT_NE(menu, nullptr);
    // The menu and the picker are both put into the window's coordinates, as their own positions
    // are relative to their parents.
    const QRect box(menu->mapTo(&window, QPoint(0, 0)), menu->size());
    const QPoint picker_top = picker->mapTo(&window, QPoint(0, 0));
    // QRect's bottom() is the last row inside, so one is added to get the edge. A menu at row 100
    // with a height of 50 has its bottom at 149 and its edge at 150, and the picker must then
    // start at 158.
    EXPECT_EQ(box.bottom() + 1, picker_top.y() - 8) << "it ends at the gap above the picker";
    EXPECT_EQ(box.width(), picker->width());
    EXPECT_GE(box.top(), 0);
    // The offered spaces are numbered from 1, so with two of them the last entry is 2.
    EXPECT_TRUE(find<QWidget>(window, "import-spaces:2") != nullptr);
}

TEST_F(ImportWindowTest, AnUnreadableFileShowsItsKindAndACancelledDialogNothing) {
    ImportWindow window(context_, {});
    answers_.push_back(std::nullopt);
    click(window, "choose-file");
    // Checked without waiting: a cancelled dialog starts no read, so the window is not busy even
    // for a moment.
    EXPECT_FALSE(window.controller().state().busy);
    answers_.push_back(account_.dir / "missing.csv");
    click(window, "choose-file");
    ASSERT_TRUE(settle([&] { return !window.controller().state().busy; }));
    EXPECT_TRUE(shown_texts(window).contains("Couldn't read the file."));
}

// Into a space, an item the server already knows fails its batch before any of it is saved; the
// batch before it stays.
TEST_F(ImportWindowTest, AnItemTheServerKnowsFailsItsBatchInASpace) {
    std::vector<vault::Item> backup_items;
    // With 26 notes the last one is alone in the second batch, and its id is the one given to the
    // server row. The batch of 25 before it has nothing to stop it.
    for (int i = 0; i < 26; ++i) {
        backup_items.push_back(vault::testing::note_item("Note " + std::to_string(i)));
    }
    auto backup = vault::encode_backup(backup_items, "backup password 1", 8192, 1, 1);
    ASSERT_TRUE(backup.has_value());
    const fs::path path = write_file(
        "backup.json", std::string(reinterpret_cast<const char*>(backup->data()), backup->size()));
    {
        vault::ServerItemRow row;
        row.id = backup_items[25].id;
        row.version = 1;
        row.key_epoch = 1;
        row.ciphertext = vault::Bytes{1};
        row.author = vault::IdBytes{7};
        row.signature.fill(0x55);
        row.permission = vault::ItemPermission::Manage;
        row.level = vault::ItemPermission::Manage;
        row.item_key_epoch = 1;
        row.grantee_key_epoch = 1;
        row.wrapped_key.enc.fill(0x11);
        row.wrapped_key.ciphertext = vault::Bytes(48, 0x22);
        row.granted_by = vault::IdBytes{8};
        row.access_signature.fill(0x66);
        row.updated_at = 1;
        // The owner is another user, and so is the grantee. The import into a space fails because
        // the id is known, before anything in the row is decrypted.
        row.owner = {vault::ItemOwner::Kind::User, vault::IdBytes{3}};
        row.access_count = 1;
        row.grantee = {vault::ItemGrantee::Kind::User, vault::IdBytes{3}};
        auto guard = vault_->lock();
        ASSERT_TRUE(vault::upsert_server_item(guard->store(), row, true).has_value());
    }
    // No default space is given, so the target has to be picked from the menu.
    ImportWindow window(context_, OfferedSpaces{{{{0x5A}, "Family"}}, std::nullopt});
    window.read_file(path);
    ASSERT_TRUE(in_step(window, "password"));
    QTest::keyClicks(find<QLineEdit>(window, "backup-password"), "backup password 1");
    click(window, "open-backup");
    ASSERT_TRUE(in_step(window, "preview"));
    click(window, "import-space");
    auto* entry = find<QWidget>(window, "import-spaces:1");
    ASSERT_NE(entry, nullptr);
    // The entry is found as a plain widget and not as a button, so it gets a real mouse click.
    QTest::mouseClick(entry, Qt::LeftButton);
    EXPECT_EQ(window.controller().state().target, (vault::IdBytes{0x5A}));
    window.show();
    click(window, "import-space");
    ASSERT_TRUE(window.controller().state().menu_open);
    QCoreApplication::processEvents();
    // The menu opens over the counts: the press lands in the window's corner, far from it.
    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(4, 4));
    QCoreApplication::processEvents();
    EXPECT_FALSE(window.controller().state().menu_open) << "a press outside closes the menu";
    EXPECT_EQ(window.controller().state().target, (vault::IdBytes{0x5A})) << "the pick stays";
    EXPECT_TRUE(shown_texts(window).contains("Family"));
    click(window, "import");
    // A failed run goes back to the first step. The count of running imports is waited for as
    // well, so that the run is really over before the vault is looked at.
    ASSERT_TRUE(settle([&] {
        return import_step_name(window.controller()) == "choose" &&
               context_.globals().find<OpenWindows>()->imports_running == 0;
    }));
    EXPECT_TRUE(shown_texts(window).contains("Something went wrong. Try again."));
    // A failure does not roll back earlier batches: 25 notes are in the vault, and the one in the
    // second batch is not.
    EXPECT_EQ(items(vault::ItemFilter::Live).size(), 25u) << "the first batch stays";
}

TEST_F(ImportWindowTest, EscapeWaitsForTheReadAndCtrlWClosesAlways) {
    // The keys work through the keymap, so the program's default bindings are installed before any
    // key is sent.
    ASSERT_TRUE(context_.keymap().install(default_key_bindings()));
    const fs::path csv = write_file("logins.csv", logins_csv(1));
    // The window deletes itself when it closes, so it is made with new, and the QPointer turning
    // null is the sign that it closed.
    QPointer<ImportWindow> window = new ImportWindow(context_, {});
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    window->activateWindow();
    window->setFocus();
    window->read_file(csv);
    // Sent straight after read_file with no wait between, so the read is still going on. The
    // events are then processed to give a wrong close the chance to show.
    QTest::keyClick(window.data(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    ASSERT_FALSE(window.isNull()) << "escape leaves the window open while the file is read";
    ASSERT_TRUE(in_step(*window, "preview"));
    window->setFocus();
    QTest::keyClick(window.data(), Qt::Key_Escape);
    // Closing deletes the window only once the event loop runs, so this is waited for.
    EXPECT_TRUE(settle([&] { return window.isNull(); })) << "escape closes it in the preview";

    window = new ImportWindow(context_, {});
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    window->read_file(csv);
    window->setFocus();
    // Again there is no wait after read_file, so the window is busy when the key arrives and has
    // to close all the same.
    QTest::keyClick(window.data(), Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(settle([&] { return window.isNull(); })) << "ctrl-w closes it while busy";
}

TEST_F(ImportWindowTest, OpensOnceAndClosesWhenTheVaultLocks) {
    QWidget command_window;
    open_import_window(context_, &command_window);
    const auto* open = context_.globals().find<OpenWindows>();
    ASSERT_NE(open, nullptr);
    // The window is found through the shared record of open windows, the same one that keeps a
    // second from being opened.
    QPointer<QWidget> first = open->import_window;
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first->size(), QSize(480, 420));
    // A standalone window keeps the system's frame, as the settings and create-space windows do.
    EXPECT_TRUE(is_standard_frame_window(first.data()));
    EXPECT_FALSE(first->windowFlags().testFlag(Qt::FramelessWindowHint));
    layout_testing::expect_layout_fits(*first, "the import window's first step");
    open_import_window(context_, &command_window);
    // The second call must find the window that is already open and leave the record pointing to
    // it.
    EXPECT_EQ(context_.globals().find<OpenWindows>()->import_window, first);

    // Closed by the user, the window brings the command window back.
    first->close();
    ASSERT_TRUE(settle([&] { return first.isNull(); }));
    EXPECT_TRUE(command_window.isVisible());

    // Closed by the lock, it brings nothing back.
    command_window.hide();
    // The command window was hidden again just before, since the first close had shown it.
    // Otherwise the last check could not tell the two ways of closing apart.
    open_import_window(context_, &command_window);
    QPointer<QWidget> second = context_.globals().find<OpenWindows>()->import_window;
    ASSERT_FALSE(second.isNull());
    // An empty session stands for the lock here; the window has to notice it and close without
    // being told directly.
    context_.globals().set(Session{});
    EXPECT_TRUE(settle([&] { return second.isNull(); }));
    EXPECT_FALSE(command_window.isVisible());
}

}  // namespace
}  // namespace vorlamen::transfer
