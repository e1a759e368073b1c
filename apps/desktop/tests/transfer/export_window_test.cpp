/*
 * Drives the export window through its fields, buttons and format cards, then checks what it
 * shows, what its state says and what lands on disk. A test fills in the form, queues the save
 * dialog's answer in answers_, clicks save and waits with settle until the state reports the end
 * of the run. The wait matters because the run goes on after the click returns. Written files are
 * read back from disk, and a backup is also decrypted again to prove that it holds the items.
 */
#include "transfer/export_window.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/i18n/translate.h"
#include "design/palette.h"
#include "tests/layout/layout_expect.h"
#include "transfer/core/import_checks.h"
#include "transfer/window_pieces.h"
#include "vault/store/items.h"
#include "vault/testing/sample_items.h"
#include "vault/testing/store_fixture.h"
#include "window_fixture.h"

namespace vorlamen::transfer {
namespace {

namespace fs = std::filesystem;

// Reads in binary mode so that the bytes compare exactly. A file that can't be opened gives an
// empty string and no failure, so callers compare with text that must be there or check the file
// another way.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class ExportWindowTest : public testing::WindowFixture {
  protected:
    // Inserts at the cursor and does not replace: a second call for the same field adds to what is
    // there. The backup test relies on this to grow a password by one letter.
    void type(ExportWindow& window, const char* id, const char* text) {
        auto* input = find<QLineEdit>(window, id);
        ASSERT_NE(input, nullptr) << id;
        // As typed; QTest's key clicks cover ASCII only, so the edit's signal is sent by hand.
        input->insert(QString::fromUtf8(text));
        emit input->textEdited(input->text());
    }
    // Looked up at each call, so no test holds on to a button while the form changes.
    QAbstractButton* save(ExportWindow& window) { return find(window, "save"); }
};

// Each step of both formats fits the window at its width, in both languages: the form, its
// errors, the run refused and failed, and the saved summary.
TEST_F(ExportWindowTest, EveryStepFitsTheWindow) {
    {
        // The block ends the guard before any window starts a run, which needs the same vault.
        auto guard = vault_->lock();
        ASSERT_TRUE(guard.has_value());
        ASSERT_TRUE(vault::save_item(guard->store(), vault::testing::sample_account()));
        ASSERT_TRUE(vault::save_item(guard->store(), vault::testing::note_item("Kept")));
    }
    const std::string master(vorlamen::testing::fixture_password);
    int files = 0;
    // The save dialog answers `target`; a run refused before it asks nothing.
    const auto run = [&](ExportWindow& window, std::optional<fs::path> target) {
        // An answer is queued only when the run is expected to reach the dialog, which keeps the
        // queue in step with the dialogs.
        if (target) {
            answers_.push_back(std::move(target));
        }
        save(window)->click();
        // A failed ASSERT in a lambda leaves only that lambda, so the cases that need a saved file
        // check for it again themselves.
        ASSERT_TRUE(settle([&] { return !window.state().saving; }));
    };
    // The format is chosen first because the acknowledgement belongs to the CSV form.
    const auto csv_ready = [&](ExportWindow& window, const std::string& password) {
        window.choose(ExportFormat::Csv);
        find(window, "csv-acknowledge")->click();
        type(window, "master-password", password.c_str());
    };
    // No format is chosen here: a new window starts with the encrypted backup.
    const auto backup_ready = [&](ExportWindow& window, const char* password,
                                  const char* confirmation) {
        type(window, "backup-password", password);
        type(window, "confirmation", confirmation);
        type(window, "master-password", master.c_str());
    };
    struct Case {
        const char* name;
        std::function<void(ExportWindow&)> apply;
    };
    const std::vector<Case> cases = {
        {"encrypted backup", [](ExportWindow&) {}},
        {"CSV", [](ExportWindow& window) { window.choose(ExportFormat::Csv); }},
        {"a backup password too short",
         [&](ExportWindow& window) {
             // The window finds this error during the click and starts no run, so there is nothing
             // to wait for. The same holds for passwords that differ.
             backup_ready(window, "short", "short");
             save(window)->click();
         }},
        {"passwords that differ",
         [&](ExportWindow& window) {
             backup_ready(window, "long enough password", "another long password");
             save(window)->click();
         }},
        {"a wrong master password",
         [&](ExportWindow& window) {
             csv_ready(window, "wrong");
             run(window, std::nullopt);
         }},
        {"a failed write",
         [&](ExportWindow& window) {
             csv_ready(window, master);
             // The folder is never created, so the master password passes and only the write
             // fails.
             run(window, account_.dir / "missing folder" / "export.csv");
         }},
        {"the CSV saved, the codes left out",
         [&](ExportWindow& window) {
             csv_ready(window, master);
             // The counter gives each run a file name of its own, even when the same case is
             // applied again. It is shared with the backup case, so the numbers of one format may
             // have gaps.
             run(window, account_.dir / ("export" + std::to_string(++files) + ".csv"));
             ASSERT_TRUE(window.state().saved.has_value());
         }},
        {"the backup saved",
         [&](ExportWindow& window) {
             backup_ready(window, "long enough password", "long enough password");
             run(window, account_.dir / ("backup" + std::to_string(++files) + ".json"));
             ASSERT_TRUE(window.state().saved.has_value());
         }},
    };
    // A new window for each application keeps typed text and errors from leaking into the next
    // case; only the vault and its two items are shared.
    expect_each_case_fits(cases,
                          [&](const Case&) { return std::make_unique<ExportWindow>(context_); });
}

// The button asks for a tick and some text, not for the right password: "wrong" with the box
// ticked enables it. Whether the password is right is found out only in the run.
TEST_F(ExportWindowTest, CsvWaitsForTheAcknowledgementAndTheMasterPassword) {
    const fs::path target = account_.dir / "export.csv";
    ExportWindow window(context_);
    window.choose(ExportFormat::Csv);
    EXPECT_FALSE(save(window)->isEnabled());
    type(window, "master-password", "wrong");
    EXPECT_FALSE(save(window)->isEnabled());
    find(window, "csv-acknowledge")->click();
    ASSERT_TRUE(save(window)->isEnabled());

    // Queued once for both runs. The first is refused before it asks for a file, so this answer is
    // still there when the second run, with the right password, needs it.
    answers_.push_back(target);
    save(window)->click();
    ASSERT_TRUE(settle([&] { return !window.state().saving; }));
    EXPECT_TRUE(shown_texts(window).contains("Wrong master password."));
    EXPECT_FALSE(fs::exists(target));

    auto* master = find<QLineEdit>(window, "master-password");
    // Keys are added to the text in the field, so "wrong" has to go before the right password is
    // typed.
    master->clear();
    QTest::keyClicks(master, std::string(vorlamen::testing::fixture_password).c_str());
    save(window)->click();
    ASSERT_TRUE(settle([&] { return window.state().saved.has_value(); }));
    // No item was saved in this test, so the file is the header line alone. The exact comparison
    // pins the names and order of the columns and the closing line break.
    EXPECT_EQ(read_file(target),
              "type,title,url,username,password,otpauth,notes,favorite,tags,fields,created,"
              "updated,archived\n");
    EXPECT_TRUE(proposed_name_.starts_with("Vorlamen passwords ")) << proposed_name_;
    EXPECT_TRUE(shown_texts(window).contains("Passwords saved as “export.csv”."));
    // The master password must not stay in the field once the file is written.
    EXPECT_TRUE(master->text().isEmpty());
}

// The summary of a CSV export says why the account key and recovery code are not in the file.
TEST_F(ExportWindowTest, TheCsvSummaryNamesTheCodesLeftOut) {
    {
        auto guard = vault_->lock();
        ASSERT_TRUE(guard.has_value());
        ASSERT_TRUE(vault::save_item(guard->store(), vault::testing::sample_account()));
        ASSERT_TRUE(vault::save_item(guard->store(), vault::testing::note_item("Keys")));
    }
    const fs::path target = account_.dir / "export.csv";
    ExportWindow window(context_);
    window.choose(ExportFormat::Csv);
    find(window, "csv-acknowledge")->click();
    QTest::keyClicks(find<QLineEdit>(window, "master-password"),
                     std::string(vorlamen::testing::fixture_password).c_str());
    answers_.push_back(target);
    save(window)->click();
    ASSERT_TRUE(settle([&] { return window.state().saved.has_value(); }));
    // Two items went in and one is counted as left out. The note still has its row in the file,
    // which shows that leaving one item out does not stop the others.
    EXPECT_EQ(window.state().saved->left_out, 1u);
    const std::string file = read_file(target);
    EXPECT_NE(file.find("secure_note,Keys"), std::string::npos) << file;
    // The whole file is searched, so this text may not turn up in any column.
    EXPECT_EQ(file.find("V1-"), std::string::npos) << file;
    EXPECT_TRUE(shown_texts(window).contains(
        "Your account key and recovery code were left out: another manager has no use for them, "
        "and in a file without protection they would hand over your account. The encrypted "
        "backup keeps them."));
}

TEST_F(ExportWindowTest, TheBackupChecksItsPasswordsAndReopens) {
    {
        auto guard = vault_->lock();
        ASSERT_TRUE(vault::save_item(guard->store(), vault::testing::note_item("Kept")));
    }
    const fs::path target = account_.dir / "backup.json";
    ExportWindow window(context_);
    // Nine letters of two bytes each: 18 bytes, yet too short for the minimum of 10. The length is
    // therefore counted in characters and not in UTF-8 bytes.
    type(window, "backup-password", "ééééééééé");
    type(window, "confirmation", "ééééééééé");
    type(window, "master-password", std::string(vorlamen::testing::fixture_password).c_str());
    save(window)->click();
    EXPECT_TRUE(shown_texts(window).contains("Use at least 10 characters."));
    EXPECT_FALSE(window.state().saving);

    // This adds a tenth letter to the nine. The length now passes, and the check moves on to the
    // confirmation, which still has nine.
    type(window, "backup-password", "é");
    save(window)->click();
    EXPECT_TRUE(shown_texts(window).contains("The passwords don't match."));
    // The confirmation reaches ten letters as well. The error goes away with the typing itself,
    // before save is clicked again.
    type(window, "confirmation", "é");
    EXPECT_FALSE(window.state().error.has_value()) << "typing there removes its error";

    // An empty answer stands for a cancelled dialog. The name was already proposed by then, and
    // the fields keep their text: the next click saves without anything being typed again.
    answers_.push_back(std::nullopt);
    save(window)->click();
    ASSERT_TRUE(settle([&] { return !window.state().saving; }));
    EXPECT_FALSE(window.state().error.has_value()) << "a cancelled dialog says nothing";
    EXPECT_TRUE(proposed_name_.starts_with("Vorlamen backup ")) << proposed_name_;

    answers_.push_back(target);
    save(window)->click();
    ASSERT_TRUE(settle([&] { return window.state().saved.has_value(); }));
    const std::string bytes = read_file(target);
    // Opening the file with the ten letters written out shows that the password was used just as
    // typed, including the letter added later.
    auto opened = open_backup_file(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), "éééééééééé");
    ASSERT_TRUE(opened.has_value());
    ASSERT_EQ(opened->items.size(), 1u);
    EXPECT_EQ(opened->items[0].title, "Kept");
}

// The chosen format's card is marked; a click on the other one moves the choice and the fields.
TEST_F(ExportWindowTest, AFormatCardClickChoosesItsFormat) {
    ExportWindow window(context_);
    // Finds the card anew each time, so the checks after a click look at the window as it is then.
    const auto card = [&](const char* id) { return find<FormatCard>(window, id); };
    ASSERT_NE(card("format-encrypted"), nullptr);
    EXPECT_TRUE(card("format-encrypted")->chosen());
    EXPECT_FALSE(card("format-csv")->chosen());
    EXPECT_NE(find<QWidget>(window, "format-encrypted-badge"), nullptr);
    EXPECT_EQ(card("format-encrypted")->border_color(),
              design::palette::palette(context_.globals()).key_mark);
    // Typed before the switch to CSV, so that the end of the test can tell whether the text
    // outlives its field being taken off the form.
    type(window, "backup-password", "kept while hidden");

    card("format-csv")->click();
    EXPECT_EQ(window.state().format, ExportFormat::Csv);
    EXPECT_TRUE(card("format-csv")->chosen());
    EXPECT_FALSE(card("format-encrypted")->chosen());
    EXPECT_EQ(find<QLineEdit>(window, "backup-password"), nullptr) << "not shown for a CSV";
    ASSERT_NE(find<QWidget>(window, "csv-acknowledge"), nullptr);
    card("format-encrypted")->click();
    // The field is looked up again because it was gone from the window in between; its text has to
    // come back with it.
    auto* input = find<QLineEdit>(window, "backup-password");
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->text(), "kept while hidden");
}

// A redraw keeps the keyboard in the field being typed in: Enter that shows an error under it,
// and the key that removes the error.
TEST_F(ExportWindowTest, TheFocusStaysInTheFieldAcrossItsError) {
    ExportWindow window(context_);
    window.show();
    // Qt gives the keyboard focus only to a widget in the active window, so the focus checks below
    // mean nothing until the window is shown and active.
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    type(window, "backup-password", "long enough password");
    // Any text will do here, since the differing backup passwords are reported before this one is
    // checked.
    type(window, "master-password", "typed");
    auto* confirmation = find<QLineEdit>(window, "confirmation");
    ASSERT_NE(confirmation, nullptr);
    confirmation->setFocus();
    QTest::keyClicks(confirmation, "other");
    QTest::keyClick(confirmation, Qt::Key_Return);
    ASSERT_TRUE(shown_texts(window).contains("The passwords don't match."));
    // The pointer from before the error is used on purpose: the input itself has to survive the
    // redraw, not just be replaced by one that looks the same.
    EXPECT_TRUE(confirmation->hasFocus());
    QTest::keyClick(confirmation, Qt::Key_X);
    EXPECT_FALSE(window.state().error.has_value());
    EXPECT_TRUE(confirmation->hasFocus());
    // This key goes to whatever widget has the focus and not to the known field, as a real key
    // press would. The text shows where it landed: "other", then x, then y.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Y);
    EXPECT_EQ(confirmation->text(), "otherxy");
}

TEST_F(ExportWindowTest, AFailedWriteShowsTheInternalError) {
    ExportWindow window(context_);
    window.choose(ExportFormat::Csv);
    find(window, "csv-acknowledge")->click();
    type(window, "master-password", std::string(vorlamen::testing::fixture_password).c_str());
    answers_.push_back(account_.dir / "missing folder" / "export.csv");
    ASSERT_TRUE(save(window)->isEnabled());
    save(window)->click();
    // Checked right after the click: the run is still going when the click returns, which is why
    // the next line has to wait.
    EXPECT_TRUE(window.state().saving);
    ASSERT_TRUE(settle([&] { return !window.state().saving; }));
    EXPECT_TRUE(shown_texts(window).contains("Something went wrong. Try again."));
    // A failed write must not leave a summary behind, or the window would report a file that was
    // never saved.
    EXPECT_FALSE(window.state().saved.has_value());
}

}  // namespace
}  // namespace vorlamen::transfer
