/*
 * Drives DetailsController from a fake vault and checks what comes out of it. A key or click
 * enters the controller, which does its work by changing the Details state, calling a hook or
 * emitting an event; a key is also answered with Handled or Declined. open() and refresh() read
 * the model from the vault source, while a reveal reads its value at the moment it is asked for.
 * The tests at the end need no controller: they cover the key context, scroll offset, main field
 * and focus target.
 */
#include "command/details/details.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "command/details/item_actions.h"
#include "tests/command/details/fake_details_source.h"
#include "vault/testing/released_blocks.h"

namespace vorlamen::command::details {
namespace {

using testing::FakeVault;
using testing::login_model;
using testing::make_row;
using vault::SecretString;
using F = DetailField;

// Records every hook call by name.
struct Recorder {
    // Hook calls go here as text and emitted events into the next vector, so a test can tell the
    // two ways out of the controller apart and check the order within each.
    std::vector<std::string> calls;
    std::vector<DetailsEvent> events;
    // The lambdas capture this, so the recorder has to outlive the controller that holds them.
    // Hooks not set here stay empty.
    DetailsHooks hooks() {
        DetailsHooks h;
        h.copy_item_field = [this](const FieldRef& f) {
            calls.push_back("copy " + std::string(detail_field_key(f.field)));
        };
        h.open_row_site = [this](std::size_t i) { calls.push_back("site " + std::to_string(i)); };
        // Gives a short fixed list: code 3, the favourite, is always there, and 7 and 8 come with
        // access 2. Access 1 therefore leaves the favourite alone, which is too little for the
        // actions menu to open, and without 7 the archive key declines.
        h.item_action_codes = [](const ItemActionFlags& flags) {
            std::vector<std::uint8_t> codes{3};
            if (flags.access == 2) {
                codes.push_back(7);
                codes.push_back(8);
            }
            return codes;
        };
        h.toggle_favorite = [this] { calls.push_back("favorite"); };
        h.toggle_archive = [this] { calls.push_back("archive"); };
        h.trash_shown_item = [this] { calls.push_back("trash"); };
        h.confirm_field_removal = [this] { calls.push_back("remove"); };
        h.close_keep_dialog = [this] { calls.push_back("close keep dialog"); };
        h.close_share_sheet = [this] { calls.push_back("close share sheet"); };
        h.toggle_share_sheet = [this] { calls.push_back("share"); };
        h.request_field_removal = [this](const FieldRef& f) {
            calls.push_back("ask removal " + std::string(detail_field_key(f.field)));
        };
        return h;
    }
    DetailsController::Emit sender() {
        return [this](const DetailsEvent& e) { events.push_back(e); };
    }
};

class DetailsControllerTest : public ::testing::Test {
  protected:
    DetailsControllerTest() { vault_.model = login_model(); }
    // Each call builds a new controller in place of the old one, so state does not leak between
    // table rows, and an earlier reference is dead after it. Changes to the model belong before
    // the call, since opening reads it.
    DetailsController& open() {
        controller_.emplace(vault_.source(), recorder_.hooks(), recorder_.sender());
        EXPECT_TRUE(controller_->open(vault::ItemId{}));
        return *controller_;
    }
    FakeVault vault_;
    Recorder recorder_;
    std::optional<DetailsController> controller_;
};

// A locked vault is an expected state and stays silent; a failed read is logged. Neither spoils
// the controller, which opens normally once the item can be read again.
TEST_F(DetailsControllerTest, OpeningLockedOrFailingShowsNothing) {
    vault_.locked = true;
    DetailsController locked(vault_.source(), recorder_.hooks(), recorder_.sender());
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(locked.open(vault::ItemId{}));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(locked.is_open());
    vault_.locked = false;
    vault_.gone = true;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(locked.open(vault::ItemId{}));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "vorlamen: could not read the item: not found\n");
    vault_.gone = false;
    EXPECT_TRUE(locked.open(vault::ItemId{}));
    EXPECT_EQ(locked.state().selected_row, 0u);
}

TEST_F(DetailsControllerTest, KeysAsATable) {
    struct Row {
        const char* name;
        std::function<void(Details&)> setup;
        DetailsKey key;
        KeyAnswer answer;
        // The exact hook calls in order; an empty list means that none may happen.
        std::vector<std::string> calls;
        // Empty demands that no event is sent; a tag demands exactly one event.
        std::optional<DetailsEventTag> event;
        std::function<bool(const Details&)> after;
    };
    const auto none = [](Details&) {};
    const auto any = [](const Details&) { return true; };
    // The model has three rows: 0 is the password, 1 a site, 2 a plain row. So Up from 0 gives 2,
    // and Down gives 0 from 2 as well as from 3, an index past the end. Escape undoes one thing
    // per press and goes back when nothing is open over the page. Enter serves an open
    // confirmation before the selected row. In the model, access 0 is view-only and 2 may manage,
    // and a set account_role marks an account item, even when its value is 0.
    const std::vector<Row> rows{
        {"up on row 0 selects the last",
         none,
         DetailsKey::Up,
         KeyAnswer::Handled,
         {},
         {},
         [](const Details& d) { return d.selected_row == 2; }},
        {"down past the end wraps",
         [](Details& d) { d.selected_row = 3; },
         DetailsKey::Down,
         KeyAnswer::Handled,
         {},
         {},
         [](const Details& d) { return d.selected_row == 0; }},
        {"down moves on",
         none,
         DetailsKey::Down,
         KeyAnswer::Handled,
         {},
         {},
         [](const Details& d) { return d.selected_row == 1; }},
        {"escape clears the removal first",
         [](Details& d) {
             // Both questions are set, so one press has to clear the removal and leave
             // confirm_trash true for the next.
             d.removing_field.emplace();
             d.removing_field->field = FieldRef{F::Notes, 0};
             d.confirm_trash = true;
         },
         DetailsKey::Dismiss,
         KeyAnswer::Handled,
         {},
         {},
         [](const Details& d) { return !d.removing_field && d.confirm_trash; }},
        {"escape then the trash confirmation",
         [](Details& d) { d.confirm_trash = true; },
         DetailsKey::Dismiss,
         KeyAnswer::Handled,
         {},
         {},
         [](const Details& d) { return !d.confirm_trash; }},
        {"escape waits for a busy keep dialog",
         [](Details& d) {
             // A busy dialog swallows Escape: the key counts as handled, yet no close hook is
             // called and the page does not go back.
             d.keep_dialog.emplace();
             d.keep_dialog->busy = true;
         },
         DetailsKey::Dismiss,
         KeyAnswer::Handled,
         {},
         {},
         any},
        {"escape closes an idle keep dialog",
         [](Details& d) { d.keep_dialog.emplace(); },
         DetailsKey::Dismiss,
         KeyAnswer::Handled,
         {"close keep dialog"},
         {},
         any},
        {"escape closes the menu",
         [](Details& d) { d.menu_open = true; },
         DetailsKey::Dismiss,
         KeyAnswer::Handled,
         {},
         {},
         [](const Details& d) { return !d.menu_open; }},
        {"escape goes back",
         none,
         DetailsKey::Dismiss,
         KeyAnswer::Handled,
         {},
         DetailsEventTag::GoBack,
         any},
        {"enter confirms a removal",
         [](Details& d) { d.removing_field = RemovalTarget{}; },
         DetailsKey::CopySelected,
         KeyAnswer::Handled,
         {"remove"},
         {},
         any},
        {"enter trashes over a copyable row",
         [](Details& d) { d.confirm_trash = true; },
         DetailsKey::CopySelected,
         KeyAnswer::Handled,
         {"trash"},
         {},
         any},
        {"enter opens a site row",
         [](Details& d) { d.selected_row = 1; },
         DetailsKey::CopySelected,
         KeyAnswer::Handled,
         {"site 0"},
         {},
         any},
        {"enter copies a copyable row",
         none,
         DetailsKey::CopySelected,
         KeyAnswer::Handled,
         {"copy password"},
         {},
         any},
        {"ctrl-c copies a url row",
         [](Details& d) { d.selected_row = 1; },
         DetailsKey::CopyField,
         KeyAnswer::Handled,
         {"copy url"},
         {},
         any},
        {"ctrl-e edits a live ordinary item",
         none,
         DetailsKey::Edit,
         KeyAnswer::Handled,
         {},
         DetailsEventTag::Edit,
         any},
        {"ctrl-e declines at view",
         [](Details& d) { d.model.access = 0; },
         DetailsKey::Edit,
         KeyAnswer::Declined,
         {},
         {},
         any},
        {"ctrl-e declines in the trash",
         [](Details& d) { d.model.trashed = 5; },
         DetailsKey::Edit,
         KeyAnswer::Declined,
         {},
         {},
         any},
        {"ctrl-e declines on an account item",
         [](Details& d) { d.model.account_role = 0; },
         DetailsKey::Edit,
         KeyAnswer::Declined,
         {},
         {},
         any},
        {"ctrl-d favourites an ordinary item",
         none,
         DetailsKey::ToggleFavorite,
         KeyAnswer::Handled,
         {"favorite"},
         {},
         any},
        {"ctrl-d declines on an account item",
         [](Details& d) { d.model.account_role = 1; },
         DetailsKey::ToggleFavorite,
         KeyAnswer::Declined,
         {},
         {},
         any},
        {"actions open with the first entry",
         none,
         DetailsKey::OpenActions,
         KeyAnswer::Handled,
         {},
         {},
         [](const Details& d) { return d.menu_open && d.menu_selected == 0u; }},
        {"actions decline with only the favourite",
         [](Details& d) { d.model.access = 1; },
         DetailsKey::OpenActions,
         KeyAnswer::Declined,
         {},
         {},
         [](const Details& d) { return !d.menu_open; }},
        {"archive key archives",
         none,
         DetailsKey::ToggleArchive,
         KeyAnswer::Handled,
         {"archive"},
         {},
         any},
        {"archive key declines with the menu open",
         [](Details& d) { d.menu_open = true; },
         DetailsKey::ToggleArchive,
         KeyAnswer::Declined,
         {},
         {},
         any},
        {"archive key declines without code 7",
         [](Details& d) { d.model.access = 1; },
         DetailsKey::ToggleArchive,
         KeyAnswer::Declined,
         {},
         {},
         any},
        {"delete asks to remove the selected field",
         none,
         DetailsKey::Delete,
         KeyAnswer::Handled,
         {"ask removal password"},
         {},
         any},
        {"delete declines under a sheet",
         [](Details& d) { d.share_sheet = DetailsShareSheet{}; },
         DetailsKey::Delete,
         KeyAnswer::Declined,
         {},
         {},
         any},
        {"delete declines under the trash confirmation",
         [](Details& d) { d.confirm_trash = true; },
         DetailsKey::Delete,
         KeyAnswer::Declined,
         {},
         {},
         any},
        {"down from the last wraps",
         [](Details& d) { d.selected_row = 2; },
         DetailsKey::Down,
         KeyAnswer::Handled,
         {},
         {},
         [](const Details& d) { return d.selected_row == 0; }},
        {"share key opens the sheet",
         none,
         DetailsKey::Share,
         KeyAnswer::Handled,
         {"share"},
         {},
         any},
        {"share key declines in the trash",
         [](Details& d) { d.model.trashed = 1; },
         DetailsKey::Share,
         KeyAnswer::Declined,
         {},
         {},
         any},
        {"space declines on a plain row",
         [](Details& d) { d.selected_row = 2; },
         DetailsKey::ToggleReveal,
         KeyAnswer::Declined,
         {},
         {},
         any},
        {"pin",
         none,
         DetailsKey::TogglePin,
         KeyAnswer::Handled,
         {},
         DetailsEventTag::TogglePin,
         any},
        {"fill copies the password",
         none,
         DetailsKey::Fill,
         KeyAnswer::Handled,
         {"copy password"},
         {},
         any},
    };
    // Fill copies the password when the vault has a value for it; without this line the last row
    // would copy the user name.
    vault_.values[static_cast<std::uint64_t>(F::Password)] = "hunter22";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The recorder is shared by the rows, so both lists have to start empty for each one.
        recorder_.calls.clear();
        recorder_.events.clear();
        DetailsController& controller = open();
        row.setup(controller.state());
        EXPECT_EQ(controller.on_key(row.key), row.answer);
        EXPECT_EQ(recorder_.calls, row.calls);
        if (row.event) {
            ASSERT_EQ(recorder_.events.size(), 1u);
            EXPECT_EQ(recorder_.events[0].tag, *row.event);
        } else {
            EXPECT_TRUE(recorder_.events.empty());
        }
        EXPECT_TRUE(row.after(controller.state()));
    }
}

TEST_F(DetailsControllerTest, EmptyHooksDecline) {
    controller_.emplace(vault_.source(), DetailsHooks{}, recorder_.sender());
    ASSERT_TRUE(controller_->open(vault::ItemId{}));
    // These keys need a hook to do their work, so with empty hooks they decline. Edit, TogglePin,
    // Up and Down are left out, as the table above shows them working through an event or the
    // state.
    for (DetailsKey key : {DetailsKey::CopySelected, DetailsKey::CopyField, DetailsKey::Fill,
                           DetailsKey::ToggleFavorite, DetailsKey::ToggleArchive,
                           DetailsKey::Delete, DetailsKey::OpenActions, DetailsKey::Share}) {
        SCOPED_TRACE(static_cast<int>(key));
        EXPECT_EQ(controller_->on_key(key), KeyAnswer::Declined);
    }
}

// The header's button follows the action list the menus use; ctrl-d asks only for an
// ordinary item, and the store refuses a trashed one.
TEST_F(DetailsControllerTest, TheFavouriteFollowsTheItemsActionList) {
    constexpr std::uint8_t account_code = 5;
    // The two expectations can differ: for an archived or trashed ordinary item the button is
    // gone, yet the key still reaches the hook, because the key goes by the account role and not
    // by the action list.
    const struct {
        const char* name;
        void (*item)(DetailsModel&);
        bool button;
        KeyAnswer key;
    } cases[] = {
        {"an ordinary item you manage", [](DetailsModel&) {}, true, KeyAnswer::Handled},
        {"an ordinary item you may edit", [](DetailsModel& m) { m.access = 1; }, true,
         KeyAnswer::Handled},
        {"a view-only share", [](DetailsModel& m) { m.access = 0; }, true, KeyAnswer::Handled},
        {"a favourite already", [](DetailsModel& m) { m.favorite = true; }, true,
         KeyAnswer::Handled},
        {"an item that may not move", [](DetailsModel& m) { m.move_rule = 2; }, true,
         KeyAnswer::Handled},
        {"an unparsed account code held as an ordinary item",
         [](DetailsModel& m) { m.kind = account_code; }, true, KeyAnswer::Handled},
        {"an archived item", [](DetailsModel& m) { m.archived = true; }, false, KeyAnswer::Handled},
        {"a trashed item", [](DetailsModel& m) { m.trashed = 5; }, false, KeyAnswer::Handled},
        {"a trashed view-only share",
         [](DetailsModel& m) {
             m.trashed = 5;
             m.access = 0;
         },
         false, KeyAnswer::Handled},
        {"the account's own account item",
         [](DetailsModel& m) {
             // Here the role makes it an account item. The same kind without a role, a few cases
             // up, still counts as ordinary.
             m.account_role = 0;
             m.kind = account_code;
         },
         false, KeyAnswer::Declined},
        {"an account item kept for someone else", [](DetailsModel& m) { m.account_role = 1; },
         false, KeyAnswer::Declined},
        {"an archived account item kept for someone else",
         [](DetailsModel& m) {
             m.account_role = 1;
             m.archived = true;
         },
         false, KeyAnswer::Declined},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The model is changed before opening, so the controller reads the case from the vault;
        // the key table above changes the state after opening instead.
        vault_.model = login_model();
        c.item(vault_.model);
        Recorder recorder;
        DetailsHooks hooks = recorder.hooks();
        // The recorder's short list is replaced by the real item_action_codes, since the button
        // depends on what that function returns for the item.
        hooks.item_action_codes = [](const ItemActionFlags& flags) {
            return item_action_codes(flags);
        };
        DetailsController controller(vault_.source(), std::move(hooks), recorder.sender());
        ASSERT_TRUE(controller.open(vault::ItemId{}));

        EXPECT_EQ(controller.offers_favorite(), c.button);
        EXPECT_EQ(controller.click_favorite(), c.button);
        EXPECT_EQ(recorder.calls.size(), c.button ? 1u : 0u);
        // Cleared so that the key's call is counted apart from the click's.
        recorder.calls.clear();
        EXPECT_EQ(controller.on_key(DetailsKey::ToggleFavorite), c.key);
        EXPECT_EQ(recorder.calls.size(), c.key == KeyAnswer::Handled ? 1u : 0u);
        EXPECT_TRUE(recorder.events.empty());
    }
}

TEST_F(DetailsControllerTest, TheFavouriteNeedsItsHook) {
    Recorder recorder;
    DetailsHooks hooks = recorder.hooks();
    hooks.item_action_codes = [](const ItemActionFlags& flags) { return item_action_codes(flags); };
    // The action list still names the favourite; the missing hook alone must take away the button,
    // the click and the key.
    hooks.toggle_favorite = nullptr;
    DetailsController controller(vault_.source(), std::move(hooks), recorder.sender());
    ASSERT_TRUE(controller.open(vault::ItemId{}));
    EXPECT_FALSE(controller.offers_favorite());
    EXPECT_FALSE(controller.click_favorite());
    EXPECT_EQ(controller.on_key(DetailsKey::ToggleFavorite), KeyAnswer::Declined);
}

TEST_F(DetailsControllerTest, FillFallsBackToTheUserName) {
    DetailsController& controller = open();
    // No password value was set in vault_, so Fill turns to the user name.
    EXPECT_EQ(controller.on_key(DetailsKey::Fill), KeyAnswer::Handled);
    EXPECT_EQ(recorder_.calls, std::vector<std::string>{"copy username"});
}

TEST_F(DetailsControllerTest, TagsAndNoticeLinksEmit) {
    DetailsController& controller = open();
    controller.click_tag(0);
    // This tag yields no event, which is why four calls leave three events.
    controller.click_tag(1);
    controller.run_notice_action({NoticeAction::Kind::EditField, {F::CardExpiry, 0}});
    controller.run_notice_action({NoticeAction::Kind::Duplicate, {}});
    ASSERT_EQ(recorder_.events.size(), 3u);
    EXPECT_EQ(recorder_.events[0].tag, DetailsEventTag::SearchTag);
    EXPECT_EQ(recorder_.events[0].text, " Work Tag ");
    EXPECT_EQ(recorder_.events[1].field, (FieldRef{F::CardExpiry, 0}));
    EXPECT_EQ(recorder_.events[2].tag, DetailsEventTag::Duplicate);
}

TEST_F(DetailsControllerTest, RevealReadsTheCurrentValueAndWipesOnHide) {
    vault_.values[static_cast<std::uint64_t>(F::Password)] = "ab12!?cd";
    DetailsController& controller = open();
    // Changed after opening to show that a reveal reads the vault at that moment and does not show
    // a value kept since open().
    vault_.values[static_cast<std::uint64_t>(F::Password)] = "changed since opening";
    EXPECT_EQ(controller.on_key(DetailsKey::ToggleReveal), KeyAnswer::Handled);
    const SecretString* shown = controller.state().revealed_text({F::Password, 0});
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->view(), "changed since opening");
    {
        // Watches the memory blocks released inside this scope. The count is checked too, because
        // all_zeroed() over no blocks would say nothing about the hidden password.
        vault::testing::ReleasedBlocks blocks;
        EXPECT_EQ(controller.on_key(DetailsKey::ToggleReveal), KeyAnswer::Handled);
        EXPECT_EQ(controller.state().revealed_text({F::Password, 0}), nullptr);
        EXPECT_GE(blocks.count(), 1u);
        EXPECT_TRUE(blocks.all_zeroed());
    }
    vault_.locked = true;
    controller.toggle_reveal();
    EXPECT_TRUE(controller.state().revealed.empty());
}

TEST_F(DetailsControllerTest, RefreshKeepsTheSelectionAndUnchangedReveals) {
    vault_.values[static_cast<std::uint64_t>(F::Password)] = "hunter22";
    DetailsController& controller = open();
    controller.toggle_reveal();
    controller.state().hovered_row = 1;
    // A user-name row appears before the password.
    vault_.model.rows.insert(vault_.model.rows.begin(), make_row(F::Username, "me"));
    ASSERT_TRUE(controller.refresh());
    // The selection follows the field and not the index: the password moved from row 0 to row 1,
    // and the selection went with it. The hover is dropped, since row 1 now holds another field
    // than before.
    EXPECT_EQ(controller.state().selected_row, 1u);
    EXPECT_FALSE(controller.state().hovered_row.has_value());
    ASSERT_NE(controller.state().revealed_text({F::Password, 0}), nullptr);

    // A revealed value stays while the vault still holds the same one; after a change it is hidden
    // again and not replaced by the new secret.
    vault_.values[static_cast<std::uint64_t>(F::Password)] = "new password";
    ASSERT_TRUE(controller.refresh());
    EXPECT_EQ(controller.state().revealed_text({F::Password, 0}), nullptr);

    controller.state().share_sheet = DetailsShareSheet{};
    // With access 1 the share sheet may not stay open, so refresh() clears it and also calls the
    // close hook.
    vault_.model.access = 1;
    recorder_.calls.clear();
    ASSERT_TRUE(controller.refresh());
    EXPECT_FALSE(controller.state().share_sheet.has_value());
    EXPECT_EQ(recorder_.calls, std::vector<std::string>{"close share sheet"});

    vault_.gone = true;
    ::testing::internal::CaptureStderr();
    // An item that vanished while shown makes refresh() return false without a log line, unlike
    // open(), which reports it.
    EXPECT_FALSE(controller.refresh());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(DetailsControllerTest, CodeIsReadAtOpenAndAtExpiryOnly) {
    vault_.has_code = true;
    // has_code alone is not enough: the code is read because the model has a Totp row. The next
    // test leaves the row out and expects no read.
    vault_.model.rows.insert(vault_.model.rows.begin() + 1, make_row(F::Totp, "", false));
    DetailsController& controller = open();
    EXPECT_EQ(vault_.code_reads, 1);
    ASSERT_TRUE(controller.state().code.has_value());
    EXPECT_EQ(controller.state().code->code.code.view(), "287082");
    EXPECT_EQ(controller.state().code->code.seconds_left, 7u);
    // The code has 7 s left, so seconds 1 to 6 must not read it again. At second 7 renew_code()
    // reads once more, and the count goes from 1 to 2.
    for (int second = 1; second < 7; ++second) {
        vault_.now_ns = second * 1'000'000'000LL;
        EXPECT_FALSE(controller.renew_code());
    }
    EXPECT_EQ(vault_.code_reads, 1);
    vault_.now_ns = 7'000'000'000LL;
    EXPECT_TRUE(controller.renew_code());
    EXPECT_EQ(vault_.code_reads, 2);
    controller.forget_secrets();
    EXPECT_FALSE(controller.state().code.has_value());
}

TEST_F(DetailsControllerTest, ItemWithoutCodeIsNeverRead) {
    vault_.has_code = true;
    DetailsController& controller = open();
    vault_.now_ns = 100'000'000'000LL;
    EXPECT_FALSE(controller.renew_code());
    EXPECT_EQ(vault_.code_reads, 0);
}

TEST_F(DetailsControllerTest, FooterFollowsTheSelectedRow) {
    DetailsController& controller = open();
    // The first shortcut is shown beside the button that copies a site, the second beside the
    // actions button. On the password row Enter does the copy, so the first is not shown there.
    const FooterKeys keys{"ctrl+c", "ctrl+k"};
    EXPECT_EQ(footer_buttons(controller.state(), controller.hooks(), keys),
              (std::vector<FooterButton>{{"copy", "Copy password", "\u21B5", false},
                                         {"reveal", "Reveal", "", true},
                                         {"actions", "More actions", "ctrl+k", false}}));
    vault_.values[static_cast<std::uint64_t>(F::Password)] = "x";
    controller.click_footer("reveal", false);
    EXPECT_EQ(footer_buttons(controller.state(), controller.hooks(), keys)[1].label, "Hide");
    controller.select_row(1);
    EXPECT_EQ(footer_buttons(controller.state(), controller.hooks(), keys),
              (std::vector<FooterButton>{{"copy", "Open and fill", "\u21B5", false},
                                         {"copy-site", "Copy url", "ctrl+c", false},
                                         {"actions", "More actions", "ctrl+k", false}}));
    controller.click_footer("actions", false);
    EXPECT_TRUE(controller.state().menu_open);
    // Opened by click, the menu has no entry selected; opened by key, as in the table above, it
    // starts on the first.
    EXPECT_FALSE(controller.state().menu_selected.has_value());
    // Access 1 leaves the favourite as the single action, so the actions button goes and two of
    // the three buttons remain.
    controller.state().model.access = 1;
    controller.state().menu_open = false;
    EXPECT_EQ(footer_buttons(controller.state(), controller.hooks(), keys).size(), 2u);
    // The button keeps the id copy on a site row, but its action follows the row and opens the
    // site.
    controller.click_footer("copy", false);
    EXPECT_EQ(recorder_.calls, std::vector<std::string>{"site 0"});
}

TEST(DetailsContext, SheetsTakeTheShareContext) {
    Details details;
    EXPECT_EQ(details.key_context(), "ItemDetails");
    details.share_sheet = DetailsShareSheet{};
    EXPECT_EQ(details.key_context(), "ItemShare");
    details.share_sheet.reset();
    details.keep_sheet = DetailsKeepSheet{};
    EXPECT_EQ(details.key_context(), "ItemShare");
}

TEST(ScrollOffsetForRow, KeepsRowsClearOfTheFooter) {
    // The arguments are row, row top, row height, list top, list bottom, current offset, rem and
    // the largest scroll distance. Offsets here are zero or negative. Row 0 goes back to offset 0,
    // even from -120.
    const double rem = 16;
    // List from 100 to 600; footer clearance 96.
    EXPECT_EQ(scroll_offset_for_row(0, 500, 40, 100, 600, -120, rem, 400), 0.0);
    // The footer clearance of 96 puts the lower limit at 600 - 96 = 504. The row ends at 500 + 40
    // = 540, which is 36 too low, so the offset becomes -36.
    EXPECT_EQ(scroll_offset_for_row(3, 500, 40, 100, 600, 0, rem, 400), -36.0);
    // At 150 the row is too near the top. The offset rises by 70, from -120 to -50, which brings
    // the row down to 220.
    EXPECT_EQ(scroll_offset_for_row(3, 150, 40, 100, 600, -120, rem, 400), -50.0);
    // A row from 200 to 240 is clear of both edges, so the offset is left as it is.
    EXPECT_EQ(scroll_offset_for_row(3, 200, 40, 100, 600, -20, rem, 400), -20.0);
    // The row ends at 2040, 1536 below the limit of 504, but the list scrolls 400 at most, so the
    // offset stops at -400.
    EXPECT_EQ(scroll_offset_for_row(9, 2000, 40, 100, 600, 0, rem, 400), -400.0);
}

TEST(MainField, ByKind) {
    // For a login the flag tells whether a password is there and so picks between the two fields.
    EXPECT_EQ(main_field(vault::ContentKind::Login, true), F::Password);
    EXPECT_EQ(main_field(vault::ContentKind::Login, false), F::Username);
    EXPECT_EQ(main_field(vault::ContentKind::Wifi, false), F::Ssid);
    EXPECT_EQ(main_field(vault::ContentKind::Identity, true), F::FullName);
    EXPECT_EQ(main_field(vault::ContentKind::Account, true), F::Code);
}

}  // namespace
}  // namespace vorlamen::command::details

namespace vorlamen::command::details {
namespace {

TEST(DetailsFocus, WhenThePageIsTopAgain) {
    using T = FocusTarget;
    using Dialog = backup::KeepDialog;
    struct Case {
        const char* name;
        std::function<void(Details&)> set;
        // Focus already within the page stays put even with a sheet open, unless the next flag
        // says that it sits in the input of a closed sheet.
        bool inside;
        bool closed_input;
        bool share_menu;
        T want;
    };
    // Returns a setter that opens the keep sheet with the given dialog over it. With the sheet
    // open too, a result of View shows that the dialog is looked at before the sheet, which alone
    // would give KeepInput. The value is captured by copy, as the setter outlives this call.
    const auto dialog = [](Dialog value) {
        return [value](Details& d) {
            d.keep_sheet.emplace();
            d.keep_dialog.emplace();
            d.keep_dialog->dialog = value;
        };
    };
    // The last flag of RemoveKeeper separates the two removals: true goes with a new recovery code
    // and asks for the password, while false leaves the focus on the view.
    const Case cases[] = {
        {"stays inside", [](Details& d) { d.share_sheet.emplace(); }, true, false, false, T::Stay},
        {"a closed sheet's input", [](Details&) {}, true, true, false, T::View},
        {"nothing open", [](Details&) {}, false, false, false, T::View},
        {"keep sheet", [](Details& d) { d.keep_sheet.emplace(); }, false, false, false,
         T::KeepInput},
        {"keep sheet's row menu",
         [](Details& d) {
             // An open row menu moves the focus from the sheet's input to the sheet itself.
             d.keep_sheet.emplace();
             d.keep_row_menu_open = true;
         },
         false, false, false, T::SheetFocus},
        {"keep sheet before share sheet",
         [](Details& d) {
             d.keep_sheet.emplace();
             d.share_sheet.emplace();
         },
         false, false, false, T::KeepInput},
        {"share sheet", [](Details& d) { d.share_sheet.emplace(); }, false, false, false,
         T::ShareInput},
        {"share sheet's row menu", [](Details& d) { d.share_sheet.emplace(); }, false, false, true,
         T::SheetFocus},
        {"actions menu", [](Details& d) { d.menu_open = true; }, false, false, false, T::MenuFocus},
        {"new code asks for the password", dialog({Dialog::NewCode{}}), false, false, false,
         T::PasswordInput},
        {"leaving does not", dialog({Dialog::Leave{}}), false, false, false, T::View},
        {"removing with a new recovery code",
         dialog({Dialog::RemoveKeeper{"Ana", std::nullopt, {}, true, true}}), false, false, false,
         T::PasswordInput},
        {"removing alone", dialog({Dialog::RemoveKeeper{"Ana", std::nullopt, {}, true, false}}),
         false, false, false, T::View},
        {"a dialog with the menu open",
         [](Details& d) {
             // The dialog comes before the menu as well; the menu alone would give MenuFocus.
             d.keep_dialog.emplace();
             d.menu_open = true;
         },
         false, false, false, T::View},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Details details;
        c.set(details);
        EXPECT_EQ(focus_when_top(details, c.inside, c.closed_input, c.share_menu), c.want);
    }
}

}  // namespace
}  // namespace vorlamen::command::details
