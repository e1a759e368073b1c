/*
 * Checks which actions an item offers and how they become a menu with labels, shortcuts and
 * styles. `list_rule` states the rule a second time, independently, and the code under test is
 * compared with it over every combination of six flags; a table of named cases then pins the
 * numeric codes. The menu tests feed such codes to `actions_menu` together with a keymap, from
 * which the shortcuts come. The last test covers the key labels on their own.
 */
#include "command/details/item_actions.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <algorithm>
#include <vector>

#include "base/actions/actions.h"
#include "base/actions/bindings.h"
#include "command/window/key_hint.h"

namespace vorlamen::command::details {
namespace {

// The list's rule as the command window's Part writes it, in its own names: its `access` byte is
// our `account_role` and its `permission` our `access`.
std::vector<ItemAction> list_rule(std::uint8_t trashed, std::uint8_t archived,
                                  std::uint8_t access_byte, std::uint8_t permission,
                                  std::uint8_t move_rule, std::uint8_t kind) {
    using enum ItemAction;
    // In this parameter 0 allows viewing only, 1 adds editing and 2 adds managing.
    const bool manage = permission == 2;
    // Kind 5 can be neither trashed nor deleted for good, even by someone who manages it.
    const bool trashable = manage && kind != 5;
    // The order of the pushes is part of the rule, since the lists are compared element by
    // element. In each branch it follows the rising action codes.
    std::vector<ItemAction> out;
    // Permission, move rule and kind matter only in this branch. For the other two roles the
    // answer depends on the role and the trashed and archived flags alone.
    if (access_byte == 2) {
        // Trashed is tested before archived, so an item with both flags gets the actions of a
        // trashed one.
        if (trashed & 1) {
            // History is offered at every permission, view-only included; restoring from the trash
            // needs the manage level.
            out.push_back(History);
            if (manage) {
                out.push_back(Restore);
            }
            if (trashable) {
                out.push_back(DeleteForGood);
            }
        } else if (archived & 1) {
            if (permission != 0) {
                out.push_back(Edit);
            }
            out.push_back(History);
            // Archiving and unarchiving are open to someone who may only view the item.
            out.push_back(ToggleArchive);
            if (trashable) {
                out.push_back(Trash);
            }
        } else {
            if (permission != 0) {
                out.push_back(Edit);
            }
            out.push_back(Fill);
            out.push_back(ToggleFavorite);
            if (manage) {
                out.push_back(Share);
            }
            // Only 2 removes the action. At 1 it stays in the list, and the menu shows it without
            // a handler.
            if (move_rule != 2) {
                out.push_back(Move);
            }
            out.push_back(History);
            out.push_back(ToggleArchive);
            if (trashable) {
                out.push_back(Trash);
            }
        }
    } else if (trashed & 1) {
        // Role 0 may restore from the trash; role 1 is offered nothing there.
        if ((access_byte & 1) == 0) {
            out.push_back(Restore);
        }
    } else {
        if ((access_byte & 1) == 0) {
            out.push_back(Share);
        }
        // Both roles can take an item out of the archive, but neither is offered to put a live one
        // in. A live item with role 1 therefore has an empty list.
        if (archived & 1) {
            out.push_back(ToggleArchive);
        }
    }
    return out;
}

TEST(ItemActionCodes, EqualTheListRuleForEveryCombination) {
    int combinations = 0;
    for (std::uint8_t role = 0; role < 3; ++role) {
        for (std::uint8_t trashed = 0; trashed < 2; ++trashed) {
            for (std::uint8_t archived = 0; archived < 2; ++archived) {
                for (std::uint8_t access = 0; access < 3; ++access) {
                    for (std::uint8_t move = 0; move < 3; ++move) {
                        for (std::uint8_t kind = 0; kind < 7; ++kind) {
                            // Fields the loops do not set keep their defaults; the rule does not
                            // read them.
                            ItemActionFlags flags;
                            flags.trashed = trashed;
                            flags.archived = archived;
                            flags.account_role = role;
                            flags.access = access;
                            flags.move_rule = move;
                            flags.kind = kind;
                            const std::vector<ItemAction> expected =
                                list_rule(trashed, archived, role, access, move, kind);
                            EXPECT_EQ(item_action_list(flags), expected)
                                << int(role) << int(trashed) << int(archived) << int(access)
                                << int(move) << int(kind);
                            // The single question agrees with the list, action by action.
                            for (std::uint8_t code = 0; code <= 11; ++code) {
                                // The codes run from 0 to 11, one beyond each end of the valid 1
                                // to 10, so `item_offers` also has to say no to values that are no
                                // action.
                                const auto action = static_cast<ItemAction>(code);
                                EXPECT_EQ(item_offers(flags, action),
                                          std::find(expected.begin(), expected.end(), action) !=
                                              expected.end())
                                    << int(code);
                            }
                            ++combinations;
                        }
                    }
                }
            }
        }
    }
    // 3 roles × 2 × 2 × 3 permissions × 3 move rules × 7 kinds = 756. The count catches a loop
    // that is narrowed by mistake.
    EXPECT_EQ(combinations, 756);
}

TEST(ItemActionCodes, NamedCases) {
    struct Row {
        const char* name;
        ItemActionFlags flags;
        std::vector<std::uint8_t> codes;
    };
    // The flags are given by position: trashed first, archived second, role fourth, then
    // permission, move rule and kind in the last three places. In the first row permission 0 rules
    // out Edit (1), Share (4) and Trash (8), which leaves 2, 3, 5, 6 and 7.
    const Row rows[] = {
        {"live view-only login keeps favourite and archive",
         {0, 0, 0, 2, 2, 0, 0, 0},
         {2, 3, 5, 6, 7}},
        {"live managed login", {0, 0, 0, 2, 2, 2, 0, 0}, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"archived login with edit", {0, 1, 0, 2, 2, 1, 0, 0}, {1, 6, 7}},
        {"managed trashed login", {1, 0, 0, 2, 2, 2, 0, 0}, {6, 9, 10}},
        {"trashed login with edit", {1, 0, 0, 2, 2, 1, 0, 0}, {6}},
        {"unparsable account item", {0, 0, 0, 2, 2, 2, 0, 5}, {1, 2, 3, 4, 5, 6, 7}},
        {"own key live", {0, 0, 0, 0, 2, 2, 2, 5}, {4}},
        {"own key archived", {0, 1, 0, 0, 2, 2, 2, 5}, {4, 7}},
        {"own key trashed", {1, 0, 0, 0, 2, 2, 2, 5}, {9}},
        {"held key archived", {0, 1, 0, 1, 2, 2, 2, 5}, {7}},
        {"held key live", {0, 0, 0, 1, 2, 2, 2, 5}, {}},
        {"move not offered", {0, 0, 0, 2, 2, 2, 2, 0}, {1, 2, 3, 4, 6, 7, 8}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(item_action_codes(row.flags), row.codes);
    }
}

class ActionsMenuTest : public ::testing::Test {
  protected:
    // The default bindings are installed so that the menu has real shortcuts to show; without them
    // the keymap would be empty.
    void SetUp() override { ASSERT_TRUE(keymap_.install(vorlamen::default_key_bindings())); }

    // Leaves the separators out, so an index here can be lower than the one in `menu.entries`. The
    // pointers lead into the menu, which has to outlive them.
    static std::vector<const design::menu::MenuItem*> items(const design::menu::Menu& menu) {
        std::vector<const design::menu::MenuItem*> out;
        for (const auto& entry : menu.entries) {
            if (const auto* item = std::get_if<design::menu::MenuItem>(&entry)) {
                out.push_back(item);
            }
        }
        return out;
    }

    framework::Keymap keymap_;
};

TEST_F(ActionsMenuTest, SeparatorsLabelsShortcutsAndTheDangerStyle) {
    // An archived login with edit permission gives the codes 1, 6 and 7. The menu adds a separator
    // after History, which makes four entries.
    ItemActionFlags flags{0, 1, 0, 2, 2, 1, 0, 0};
    std::vector<std::uint8_t> ran;
    const std::vector<std::uint8_t> codes = item_action_codes(flags);
    const design::menu::Menu menu =
        actions_menu(codes, flags, keymap_, [&ran](std::uint8_t code) { ran.push_back(code); });
    EXPECT_EQ(menu.id, "details-menu");
    ASSERT_EQ(menu.entries.size(), 4u);
    EXPECT_TRUE(std::holds_alternative<design::menu::Separator>(menu.entries[2]));
    const auto shown = items(menu);
    EXPECT_EQ(shown[0]->label, "Edit");
    // Code 7 switches the archive mark, so on an archived item its label reads "Restore".
    EXPECT_EQ(shown[2]->label, "Restore");
    EXPECT_EQ(shown[2]->accessory.keys, (QStringList{"Ctrl", "Shift", "A"}));
    (*shown[0]->action)();
    // Running an entry passes its own action code to the shared handler, here 1 for Edit.
    EXPECT_EQ(ran, std::vector<std::uint8_t>{1});

    // A managed trashed login: History, a separator, Restore, Delete for good.
    flags = {1, 0, 0, 2, 2, 2, 0, 0};
    // The handler is left empty because this part only looks at the entries and runs none of them.
    const design::menu::Menu trashed = actions_menu(item_action_codes(flags), flags, keymap_, {});
    ASSERT_EQ(trashed.entries.size(), 4u);
    EXPECT_TRUE(std::holds_alternative<design::menu::Separator>(trashed.entries[1]));
    const auto trashed_items = items(trashed);
    // Index 2 among the items is entry 3 of the menu, because the separator at entry 1 is not
    // counted.
    EXPECT_EQ(trashed_items[2]->label, "Delete for good");
    EXPECT_EQ(trashed_items[2]->icon, QStringLiteral("icons/trash.svg"));
    EXPECT_EQ(trashed_items[2]->tone, design::menu::MenuTone::Danger);
    EXPECT_EQ(trashed_items[2]->accessory.keys, QStringList{"Del"});
}

TEST_F(ActionsMenuTest, MoveForManagersOnlyHasNoHandler) {
    const ItemActionFlags flags{0, 0, 1, 2, 2, 2, 1, 0};
    int ran = 0;
    // Written by hand instead of taken from `item_action_codes`, so that 0 and 11 can be passed
    // in.
    const std::vector<std::uint8_t> codes = {3, 5, 8, 0, 11};
    const design::menu::Menu menu =
        actions_menu(codes, flags, keymap_, [&ran](std::uint8_t) { ++ran; });
    const auto shown = items(menu);
    ASSERT_EQ(shown.size(), 3u) << "codes outside 1 to 10 add nothing";
    // The third flag marks the item as a favourite, which turns the label around.
    EXPECT_EQ(shown[0]->label, "Unfavorite");
    EXPECT_EQ(shown[1]->label, "Move to…");
    EXPECT_EQ(shown[1]->description, QStringLiteral("Only whoever manages the item can move it."));
    // Move rule 1 keeps the entry visible with its explanation but gives it nothing to run.
    EXPECT_EQ(shown[1]->action, nullptr);
    EXPECT_EQ(shown[2]->tone, design::menu::MenuTone::Danger);
}

TEST_F(ActionsMenuTest, AnUnboundShareShowsNoShortcut) {
    framework::Keymap bare;
    // Installing an empty list succeeds and leaves every action without a key.
    ASSERT_TRUE(bare.install({}));
    const ItemActionFlags flags{0, 0, 0, 2, 2, 2, 0, 0};
    const std::vector<std::uint8_t> codes = {4};
    const design::menu::Menu menu = actions_menu(codes, flags, bare, {});
    const auto shown = items(menu);
    ASSERT_EQ(shown.size(), 1u);
    // An action with no binding gets no accessory at all, not one with an empty list of keys.
    EXPECT_EQ(shown[0]->accessory.kind, design::menu::MenuAccessory::Kind::None);
}

TEST(KeyHint, LabelsEachKey) {
    // Modifiers are capitalised and a single letter becomes upper case; arrows and Enter turn into
    // symbols, while a comma stays as it is.
    EXPECT_EQ(key_cap_labels({"ctrl", "alt", "shift", "super", "k"}),
              (QStringList{"Ctrl", "Alt", "Shift", "Super", "K"}));
    EXPECT_EQ(key_cap_labels(
                  {"up", "down", "left", "right", "enter", "escape", "delete", "backspace", ","}),
              (QStringList{"↑", "↓", "←", "→", "↵", "esc", "Del", "Backspace", ","}));
    framework::Keymap keymap;
    ASSERT_TRUE(keymap.install(vorlamen::default_key_bindings()));
    EXPECT_EQ(key_hint(keymap, command_window::ToggleArchive{}),
              (QStringList{"Ctrl", "Shift", "A"}));
    EXPECT_EQ(key_hint(keymap, command_window::Delete{true}), QStringList{"Del"});
    EXPECT_EQ(key_hint(keymap, item_details::OpenActions{}), (QStringList{"Ctrl", "K"}));
    // The lookup compares the action's value as well as its type: `Delete{true}` is bound to Del,
    // while `Delete{false}` has no key and gives an empty hint.
    EXPECT_TRUE(key_hint(keymap, command_window::Delete{false}).isEmpty());
}

}  // namespace
}  // namespace vorlamen::command::details
