/*
 * Drives the import window's state machine without a window, a file or a vault. The begin_ and
 * start_ calls mark work as begun and may hand back a request; the test plays the worker and feeds
 * the result to the matching apply_, update_ or finish_ call. The usual path runs from Choose,
 * through Password for an encrypted backup, to Preview, Importing, Icons and Done, while failures
 * lead back to Choose or leave Password in place. The first tests cover the helpers for spaces,
 * plurals and counts by kind.
 */
#include "transfer/core/import_controller.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/i18n/translate.h"
#include "vault/testing/store_fixture.h"

namespace vorlamen::transfer {
namespace {

using vault::testing::login_item;
using vault::testing::note_item;

// Returns null when the controller is in another step, so a null check also tests the step. The
// pointer leads into the controller's state, so it has to be fetched again after a call that
// changes the step.
template <class Step>
const Step* step_of(const ImportController& controller) {
    return std::get_if<Step>(&controller.state().step.value);
}

vault::SecretBytes bytes_of(std::string_view text) {
    return vault::SecretBytes(
        std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// The format matters beyond display: a CSV preview leads to an offer to delete the file at this
// path, an own backup does not.
ImportPreview preview_of(std::vector<vault::Item> items,
                         vault::ImportFormat format = vault::ImportFormat::Csv) {
    ImportPreview preview;
    preview.path = "/home/ana/export.csv";
    preview.file_name = "export.csv";
    preview.items = std::move(items);
    preview.format = format;
    return preview;
}

TEST(OfferedSpaces, OnlyThoseWithTheCurrentKeyTheFirstDefaultWins) {
    // Entries 0, 2 and 3 are all marked as default. Entry 0 is not offered because its keys cannot
    // be managed, so of the remaining two the earlier one wins and the default is id 3.
    std::vector<sync::SpaceEntry> stored(4);
    stored[0].id = {1};
    stored[0].name = "Member only";
    stored[0].default_to_space = true;  // not offered, so not the default either
    stored[1].id = {2};
    stored[1].name = "Family";
    stored[1].can_manage_keys = true;
    stored[2].id = {3};
    stored[2].name = "Work";
    stored[2].can_manage_keys = true;
    stored[2].default_to_space = true;
    stored[3].id = {4};
    stored[3].name = "Club";
    stored[3].can_manage_keys = true;
    stored[3].default_to_space = true;
    const auto offered = offered_spaces(stored);
    ASSERT_EQ(offered.spaces.size(), 3u);
    EXPECT_EQ(offered.spaces[0], (SpaceChoice{{2}, "Family"}));
    EXPECT_EQ(offered.default_target, (vault::IdBytes{3}));
    EXPECT_FALSE(offered_spaces({}).default_target.has_value());
}

TEST(PluralText, OneIsSingularEverythingElsePluralDigitsUngrouped) {
    struct Case {
        std::uint64_t count;
        std::string_view expected;
    };
    // Zero takes the plural, and the seven-digit count shows that no thousands separators are put
    // in.
    const Case cases[] = {{0, "Import 0 items"},
                          {1, "Import 1 item"},
                          {2, "Import 2 items"},
                          {1234567, "Import 1234567 items"}};
    for (const auto& c : cases) {
        EXPECT_EQ(plural_text(c.count, "importWindow.confirmOne", "importWindow.confirmMany"),
                  c.expected);
    }
}

TEST(KindCountRows, CountsByKindInOrderWithoutAccountCodes) {
    vault::Item code = note_item("code");
    // An account code gets no row, neither among other items nor when it is the only item.
    code.content = vault::AccountCode{};
    const std::vector<vault::Item> items{note_item("a"), login_item("b", "p"), note_item("c"),
                                         code};
    // The rows follow the order of the kinds, not of the items: the list begins with a note, yet
    // the login row comes first. Kinds without items have no row.
    EXPECT_EQ(kind_count_rows(items),
              (std::vector<KindCount>{{vault::ContentKind::Login, 1},
                                      {vault::ContentKind::SecureNote, 2}}));
    EXPECT_TRUE(kind_count_rows({code}).empty());
}

TEST(ImportController, AReadTakesOneOfThreeWays) {
    ImportController controller;
    // The first call makes the controller busy, and a second is refused until the choice ends.
    // Cancelling releases it again.
    EXPECT_TRUE(controller.begin_choice());
    EXPECT_FALSE(controller.begin_choice()) << "busy";
    controller.choice_cancelled();
    EXPECT_FALSE(controller.state().busy);

    controller.begin_read("/tmp/x.csv");
    // An outcome that needs no duplicate check returns nothing. A failure goes back to Choose with
    // its message and ends the busy state.
    EXPECT_FALSE(controller.apply_read_outcome({ReadOutcome::Failed{vault::ImportError::Invalid}}));
    EXPECT_FALSE(controller.state().busy);
    ASSERT_NE(step_of<ImportStep::Choose>(controller), nullptr);
    EXPECT_EQ(step_of<ImportStep::Choose>(controller)->message,
              "The file is damaged or incomplete.");

    controller.begin_read("/tmp/backup.json");
    // The message of the failed read is gone as soon as the next read begins, before its outcome
    // is known.
    EXPECT_FALSE(step_of<ImportStep::Choose>(controller)->message.has_value());
    EXPECT_FALSE(controller.apply_read_outcome({ReadOutcome::Backup{bytes_of("{}")}}));
    const auto* password = step_of<ImportStep::Password>(controller);
    ASSERT_NE(password, nullptr);
    EXPECT_EQ(password->path, "/tmp/backup.json");
    EXPECT_FALSE(controller.state().busy);

    controller.begin_read("/tmp/x.csv");
    vault::ImportResult result;
    result.items.push_back(note_item("n"));
    // Parsed items are the one outcome that returns a request: the path given to begin_read
    // together with the items, ready for the duplicate check.
    auto check = controller.apply_read_outcome({ReadOutcome::Parsed{std::move(result)}});
    ASSERT_TRUE(check.has_value());
    EXPECT_EQ(check->path, "/tmp/x.csv");
    EXPECT_EQ(check->imported.items.size(), 1u);
    EXPECT_TRUE(controller.state().busy) << "until the duplicate check ends";
}

TEST(ImportController, AWrongBackupPasswordKeepsTheFileForAnotherTry) {
    ImportController controller;
    controller.begin_read("/tmp/backup.json");
    (void)controller.apply_read_outcome({ReadOutcome::Backup{bytes_of("the backup")}});
    // The argument says whether the password field is empty. An empty one starts nothing and does
    // not make the controller busy, so the next call still succeeds.
    EXPECT_FALSE(controller.begin_open_backup(true).has_value()) << "empty password";
    auto request = controller.begin_open_backup(false);
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(
        std::string_view(reinterpret_cast<const char*>(request->data.data()), request->data.size()),
        "the backup");
    EXPECT_FALSE(controller.begin_open_backup(false).has_value()) << "busy";

    // A wrong password yields no duplicate check and leaves the Password step in place with an
    // error.
    EXPECT_FALSE(
        controller.apply_backup_opened(std::unexpected(vault::ImportError::WrongPassword)));
    const auto* password = step_of<ImportStep::Password>(controller);
    ASSERT_NE(password, nullptr);
    EXPECT_EQ(password->error, "Wrong backup password.");
    // "the backup" is ten bytes long, so the step still holds the whole file after a request was
    // handed out, and the second try needs no new read.
    EXPECT_EQ(password->data.size(), 10u);
    EXPECT_FALSE(controller.state().busy);

    ASSERT_TRUE(controller.begin_open_backup(false).has_value());
    // Even an empty result moves on to the duplicate check, with the path remembered from
    // begin_read.
    auto check = controller.apply_backup_opened(vault::ImportResult{});
    ASSERT_TRUE(check.has_value());
    EXPECT_EQ(check->path, "/tmp/backup.json");
}

TEST(ImportController, TheDuplicateCheckLeadsToThePreviewOrBack) {
    ImportController controller;
    controller.begin_read("/tmp/x.csv");
    // The return value tells the caller whether there is an error to log. A preview has none.
    EXPECT_FALSE(controller.apply_duplicate_check(preview_of({note_item("n")})));
    ASSERT_NE(step_of<ImportStep::Preview>(controller), nullptr);
    EXPECT_FALSE(controller.state().busy);

    EXPECT_TRUE(controller.apply_duplicate_check(
        std::unexpected(sync::ClientError(vault::VaultError(vault::VaultErrorKind::Corrupted)))))
        << "logged";
    EXPECT_EQ(step_of<ImportStep::Choose>(controller)->message, "Something went wrong. Try again.");
    EXPECT_FALSE(controller.apply_duplicate_check(
        std::unexpected(sync::ClientError(sync::ClientError::Closed{}))))
        << "a closed vault is no open vault: nothing logged";
    // A locked vault is treated like a closed one: an expected state, so it is not logged.
    EXPECT_FALSE(controller.apply_duplicate_check(
        std::unexpected(sync::ClientError(vault::VaultError(vault::VaultErrorKind::Locked)))));
    // Covers the case where there is no vault to check against at all; the user sees the same
    // message as after an error.
    controller.no_open_vault();
    EXPECT_EQ(step_of<ImportStep::Choose>(controller)->message, "Something went wrong. Try again.");
}

TEST(ImportController, TheTargetMenuPicksAndKeepsItsChoice) {
    // Row 0 of the menu is "Personal" and the spaces follow from row 1, so Family with id 7 is row
    // 1 and Work with id 8 is row 2. The default target, id 8, is selected from the start.
    ImportController controller(OfferedSpaces{{{{7}, "Family"}, {{8}, "Work"}}, vault::IdBytes{8}});
    EXPECT_EQ(controller.target_label(), "Work");
    controller.toggle_target_menu();
    EXPECT_TRUE(controller.state().menu_open);
    EXPECT_TRUE(controller.highlight_target(1));
    // Returns whether the highlight moved, so repeating the same row gives false.
    EXPECT_FALSE(controller.highlight_target(1));
    controller.pick_target(1);
    EXPECT_EQ(controller.state().target, (vault::IdBytes{7}));
    EXPECT_FALSE(controller.state().menu_open);
    EXPECT_FALSE(controller.state().menu_highlight.has_value());
    controller.toggle_target_menu();
    // The result says whether the window may close. With the menu open, the call is used up by
    // closing the menu.
    EXPECT_FALSE(controller.dismiss()) << "escape only closes the menu";
    EXPECT_FALSE(controller.state().menu_open);
    controller.pick_target(0);
    EXPECT_EQ(controller.target_label(), "Personal");
    // There are three rows, so row 9 does not exist. The target stays empty, which stands for
    // "Personal".
    controller.pick_target(9);
    EXPECT_FALSE(controller.state().target.has_value());
}

TEST(ImportController, ARunGoesThroughImportingAndIconsToDone) {
    ImportController controller;
    // A run can start only from a preview that holds at least one item; both refusals return no
    // request.
    EXPECT_FALSE(controller.start_import().has_value()) << "not in the preview";
    (void)controller.apply_duplicate_check(preview_of({}));
    EXPECT_FALSE(controller.start_import().has_value()) << "no items";

    std::vector<vault::Item> items;
    for (int i = 0; i < 26; ++i) {
        items.push_back(note_item("n" + std::to_string(i)));
    }
    (void)controller.apply_duplicate_check(preview_of(items));
    auto run = controller.start_import();
    ASSERT_TRUE(run.has_value());
    EXPECT_EQ(run->total, 26u);
    EXPECT_EQ(run->items, items);
    // The run carries the path of the export along, and finish_import takes it back, so that the
    // Done step can offer the deletion.
    EXPECT_EQ(run->export_path, std::filesystem::path("/home/ana/export.csv"));
    const auto* importing = step_of<ImportStep::Importing>(controller);
    ASSERT_NE(importing, nullptr);
    EXPECT_EQ(importing->total, 26u);
    EXPECT_FALSE(controller.dismiss()) << "escape waits for the run";

    controller.show_import_progress(25);
    EXPECT_EQ(step_of<ImportStep::Importing>(controller)->done, 25u);
    // The first argument says whether the run failed. After a success the icons come next, not
    // Done.
    controller.finish_import(false, run->export_path, run->total);
    ASSERT_NE(step_of<ImportStep::Icons>(controller), nullptr);
    // The pair is the number finished and the total, here 3 of 10. An empty value ends the icon
    // step and leads to Done.
    controller.update_icon_step(std::pair<std::uint64_t, std::uint64_t>{3, 10});
    EXPECT_EQ(step_of<ImportStep::Icons>(controller)->icons_total, 10u);
    controller.update_icon_step(std::nullopt);
    const auto* done = step_of<ImportStep::Done>(controller);
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(done->imported, 26u);
    EXPECT_EQ(controller.export_to_delete(), std::filesystem::path("/home/ana/export.csv"));
    // A failed deletion does not end the offer: a later attempt can still turn the status into
    // Deleted.
    controller.apply_delete(false);
    EXPECT_EQ(step_of<ImportStep::Done>(controller)->delete_status, DeleteStatus::DeleteFailed);
    controller.apply_delete(true);
    EXPECT_EQ(step_of<ImportStep::Done>(controller)->delete_status, DeleteStatus::Deleted);
    EXPECT_TRUE(controller.dismiss());
}

TEST(ImportController, TheOwnBackupOffersNoDeletionAndAFailedRunGoesBack) {
    ImportController controller;
    (void)controller.apply_duplicate_check(
        preview_of({note_item("n")}, vault::ImportFormat::OwnBackup));
    auto run = controller.start_import();
    ASSERT_TRUE(run.has_value());
    // An own backup has no export path in its run, so export_to_delete stays empty at the end.
    EXPECT_FALSE(run->export_path.has_value());
    controller.finish_import(false, run->export_path, run->total);
    controller.update_icon_step(std::nullopt);
    EXPECT_FALSE(controller.export_to_delete().has_value());

    (void)controller.apply_duplicate_check(preview_of({note_item("n")}));
    run = controller.start_import();
    // A failed run skips Icons and Done and returns to Choose with the general message.
    controller.finish_import(true, run->export_path, run->total);
    EXPECT_EQ(step_of<ImportStep::Choose>(controller)->message, "Something went wrong. Try again.");
}

}  // namespace
}  // namespace vorlamen::transfer
