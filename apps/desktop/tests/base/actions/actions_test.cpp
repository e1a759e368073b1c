/*
 * Pins down the application's set of actions: which names the registry holds, which can be built
 * from JSON, how actions compare and copy, and which have a default key binding. The hand-kept
 * list of names below is the reference for the registry, JSON and binding tests, so adding or
 * removing an action means changing it too. The comparison and copy tests construct concrete
 * action types directly and do not use the registry.
 */
#include "base/actions/actions.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "base/actions/bindings.h"

namespace vorlamen {
namespace {

// Every action of the application, by namespace.
const std::vector<std::string> all_names = {
    "vorlamen::About",
    "vorlamen::CheckForUpdates",
    "vorlamen::CloseWindow",
    "vorlamen::Export",
    "vorlamen::Hide",
    "vorlamen::HideOthers",
    "vorlamen::Import",
    "vorlamen::LockVault",
    "vorlamen::Minimize",
    "vorlamen::OpenSettings",
    "vorlamen::Quit",
    "vorlamen::ShowAll",
    "vorlamen::SyncNow",
    "vorlamen::Unavailable",
    "command_window::ChooseSpace",
    "command_window::Confirm",
    "command_window::CreateItem",
    "command_window::Delete",
    "command_window::Dismiss",
    "command_window::Extend",
    "command_window::GeneratePassword",
    "command_window::Jump",
    "command_window::SelectNext",
    "command_window::SelectPrevious",
    "command_window::ToggleArchive",
    "item_details::CopyField",
    "item_details::CopySelected",
    "item_details::Edit",
    "item_details::Fill",
    "item_details::GoBack",
    "item_details::OpenActions",
    "item_details::ToggleFavorite",
    "item_details::TogglePin",
    "item_details::ToggleReveal",
    "item_share::PickLevel",
    "item_share::Share",
    "item_history::Confirm",
    "item_history::GoBack",
    "item_history::ToggleReveal",
    "item_form::Generate",
    "item_form::NextField",
    "item_form::OpenActions",
    "item_form::PreviousField",
    "item_form::Save",
    "item_form::Submit",
    "item_form::TogglePin",
    "new_item::Choose1",
    "new_item::Choose2",
    "new_item::Choose3",
    "new_item::Choose4",
    "new_item::Choose5",
    "new_item::Choose6",
    "generator::Another",
    "generator::CopyPassword",
    "generator::NextField",
    "generator::PreviousField",
    "generator::SaveAsLogin",
    "generator::TogglePin",
    "security_list::Confirm",
    "security_list::GoBack",
    "security_list::ToggleIgnored",
    "move_to_space::Choose",
    "move_to_space::Confirm",
    "move_to_space::GoBack",
    "settings_window::CloseWindow",
    "settings_window::Dismiss",
    "transfer_window::CloseWindow",
    "transfer_window::Dismiss",
    "feedback_window::SendFeedback",
    "locked::CloseHelp",
    "code_field::PasteCode",
};

// Names that the registry knows but refuses to build from JSON, whatever the value. An action that
// belongs here but is left out fails the build test at its first value.
const std::set<std::string> with_fields = {
    "command_window::Delete",      "command_window::Jump",  "command_window::Extend",
    "command_window::ChooseSpace", "move_to_space::Choose",
};

TEST(ActionRegistry, HoldsEachOfTheSeventyOneNamesOnce) {
    // Copied into a vector so that a name registered twice survives to be counted; the set built
    // below would merge the two.
    std::vector<std::string> names(action_registry().names().begin(),
                                   action_registry().names().end());
    // Guards the reference list itself, so an edit to it has to be matched by a deliberate change
    // of the count.
    ASSERT_EQ(all_names.size(), 71u);
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
    // Both sides are sorted because the order of registration is not part of what is checked.
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected = all_names;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
}

TEST(ActionRegistry, BuildsActionsWithoutFieldsFromAnyValueAndNoOtherAction) {
    // Becomes 200 opening brackets followed by 200 closing ones: valid JSON, an empty array nested
    // inside 199 others.
    std::string deep;
    for (int i = 0; i < 200; ++i) {
        deep += "[";
    }
    for (int i = 0; i < 200; ++i) {
        deep += "]";
    }
    // An action without fields must ignore the value altogether, so the list mixes null, scalars,
    // an object with members, deep nesting and a long array.
    const std::vector<nlohmann::json> values = {
        nlohmann::json::object(),
        nullptr,
        7,
        "a string",
        nlohmann::json::parse(R"({"only_empty_search": true, "target": 0})"),
        nlohmann::json::parse(deep),
        nlohmann::json(std::vector<int>(10000, 1)),
    };
    for (const auto& name : all_names) {
        SCOPED_TRACE(name);
        for (const auto& value : values) {
            const auto built = action_registry().build(name, value);
            if (with_fields.contains(name)) {
                // Stops the test here if the build succeeded, since error() is read next. The
                // refusal must be the same for an empty object as for any other value.
                ASSERT_FALSE(built);
                EXPECT_EQ(built.error().kind, framework::ActionBuildError::Kind::Refused);
                EXPECT_EQ(built.error().message, name + " cannot be built from JSON");
            } else {
                ASSERT_TRUE(built) << built.error().message;
                EXPECT_EQ((*built)->name(), name);
            }
        }
    }
}

TEST(ActionRegistry, AnUnknownNameIsItsOwnError) {
    // A misspelling, a name without its namespace, an empty name and one that differs only in
    // case: the lookup must be exact. The error kind differs from Refused, so a caller can tell an
    // unknown name from a known action that JSON cannot build.
    for (const char* name : {"vorlamen::Quitt", "Quit", "", "command_window::confirm"}) {
        SCOPED_TRACE(name);
        const auto built = action_registry().build(name, nlohmann::json::object());
        ASSERT_FALSE(built);
        EXPECT_EQ(built.error().kind, framework::ActionBuildError::Kind::UnknownName);
    }
}

TEST(Actions, CompareByTypeAndEveryField) {
    EXPECT_FALSE(command_window::Jump(true, 0).equals(command_window::Jump(false, 0)));
    EXPECT_FALSE(command_window::Jump(true, 0).equals(command_window::Jump(true, 1)));
    EXPECT_TRUE(command_window::Jump(true, 0).equals(command_window::Jump(true, 0)));
    EXPECT_TRUE(command_window::Extend(1).equals(command_window::Extend(1)));
    EXPECT_FALSE(command_window::Extend(1).equals(command_window::Extend(0)));
    EXPECT_FALSE(command_window::Delete(true).equals(command_window::Delete(false)));
    // 7 + 2^32 is 4294967303, whose low 32 bits are again 7, so a comparison cut to 32 bits would
    // wrongly find these equal.
    EXPECT_FALSE(move_to_space::Choose(7).equals(move_to_space::Choose(7 + (1ull << 32))));
    EXPECT_TRUE(Quit().equals(Quit()));

    // Three types share the name TogglePin and differ by namespace. With no field to tell them
    // apart, only the comparison of types keeps them unequal.
    const item_details::TogglePin details;
    const item_form::TogglePin form;
    const generator::TogglePin generator_pin;
    EXPECT_FALSE(details.equals(form));
    EXPECT_FALSE(details.equals(generator_pin));
    EXPECT_FALSE(form.equals(generator_pin));
    EXPECT_FALSE(item_history::Confirm().equals(command_window::Confirm()));
}

TEST(Actions, ACopyOfChooseEqualsItAndKeepsItsName) {
    const move_to_space::Choose original(7);
    const framework::ActionBox copy = original.copy();
    // Equality is checked from both sides, since each call runs equals on a different object.
    EXPECT_TRUE(copy->equals(original));
    EXPECT_TRUE(original.equals(*copy));
    EXPECT_EQ(copy->name(), "move_to_space::Choose");
    // The field is reached through the concrete type, to show that the copy carries the value as
    // well as the type.
    EXPECT_EQ(static_cast<const move_to_space::Choose&>(*copy).number, 7u);
}

TEST(Actions, TheTenWithoutABindingAreReachedOnlyFromMenus) {
    // A set, because one action may be bound to several keys and counts once here.
    std::set<std::string> bound;
    for (const auto& row : default_key_bindings()) {
        bound.emplace(row.action->name());
    }
    std::set<std::string> unbound;
    for (const auto& name : all_names) {
        if (!bound.contains(name)) {
            unbound.insert(name);
        }
    }
    // The match is exact in both directions: binding one of these ten, or removing the last
    // binding of any other action, fails the test.
    EXPECT_EQ(unbound,
              (std::set<std::string>{"vorlamen::About", "vorlamen::CheckForUpdates",
                                     "vorlamen::Export", "vorlamen::Hide", "vorlamen::HideOthers",
                                     "vorlamen::Import", "vorlamen::Minimize", "vorlamen::ShowAll",
                                     "vorlamen::SyncNow", "vorlamen::Unavailable"}));
}

}  // namespace
}  // namespace vorlamen
