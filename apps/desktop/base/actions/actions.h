#pragma once

// The application's actions: one type per action, named "<namespace>::<Name>" after the view
// that owns it, or `vorlamen` for the application's own. Actions without fields are all equal to
// one another; the five with fields compare every field. They live directly in `vorlamen` and its
// view namespaces, so `vorlamen::Quit` names the same type everywhere.

#include <cstdint>
#include <span>
#include <string_view>

#include "framework/action.h"

#define VORLAMEN_UNIT_ACTION(type, full_name)                      \
    struct type final : framework::ActionOf<type> {                \
        static constexpr std::string_view action_name = full_name; \
        bool operator==(const type&) const = default;              \
    }

namespace vorlamen {

VORLAMEN_UNIT_ACTION(About, "vorlamen::About");
VORLAMEN_UNIT_ACTION(CheckForUpdates, "vorlamen::CheckForUpdates");
VORLAMEN_UNIT_ACTION(CloseWindow, "vorlamen::CloseWindow");
VORLAMEN_UNIT_ACTION(Export, "vorlamen::Export");
VORLAMEN_UNIT_ACTION(Hide, "vorlamen::Hide");
VORLAMEN_UNIT_ACTION(HideOthers, "vorlamen::HideOthers");
VORLAMEN_UNIT_ACTION(Import, "vorlamen::Import");
VORLAMEN_UNIT_ACTION(LockVault, "vorlamen::LockVault");
VORLAMEN_UNIT_ACTION(Minimize, "vorlamen::Minimize");
VORLAMEN_UNIT_ACTION(OpenSettings, "vorlamen::OpenSettings");
VORLAMEN_UNIT_ACTION(Quit, "vorlamen::Quit");
VORLAMEN_UNIT_ACTION(ShowAll, "vorlamen::ShowAll");
VORLAMEN_UNIT_ACTION(SyncNow, "vorlamen::SyncNow");
VORLAMEN_UNIT_ACTION(Unavailable, "vorlamen::Unavailable");

}  // namespace vorlamen

namespace vorlamen::command_window {

// Acts only while the search caret stands at the end of the text with nothing selected (true),
// or only while the search is empty or the list shows the trash (false); otherwise the handler
// declines and the key goes on to the search input. Key bindings use true.
struct Delete final : framework::ActionOf<Delete> {
    static constexpr std::string_view action_name = "command_window::Delete";
    Delete() = default;
    explicit Delete(bool caret_at_end) : caret_at_end(caret_at_end) {}
    bool caret_at_end = false;
    bool operator==(const Delete&) const = default;
};

// Moves the list cursor; with `only_empty_search` the handler declines while the search holds
// text. `target`: 0 first row, 1 last row, 2 one page up, 3 one page down.
struct Jump final : framework::ActionOf<Jump> {
    static constexpr std::string_view action_name = "command_window::Jump";
    Jump() = default;
    Jump(bool only_empty_search, std::uint8_t target)
        : only_empty_search(only_empty_search), target(target) {}
    bool only_empty_search = false;
    std::uint8_t target = 0;
    bool operator==(const Jump&) const = default;
};

// Extends the range selection one row: `direction` 0 the previous row, 1 the next.
struct Extend final : framework::ActionOf<Extend> {
    static constexpr std::string_view action_name = "command_window::Extend";
    Extend() = default;
    explicit Extend(std::uint8_t direction) : direction(direction) {}
    std::uint8_t direction = 0;
    bool operator==(const Extend&) const = default;
};

// Chooses the scope menu entry whose shortcut number (0 to 9) is `number`.
struct ChooseSpace final : framework::ActionOf<ChooseSpace> {
    static constexpr std::string_view action_name = "command_window::ChooseSpace";
    ChooseSpace() = default;
    explicit ChooseSpace(std::uint8_t number) : number(number) {}
    std::uint8_t number = 0;
    bool operator==(const ChooseSpace&) const = default;
};

VORLAMEN_UNIT_ACTION(Confirm, "command_window::Confirm");
VORLAMEN_UNIT_ACTION(CreateItem, "command_window::CreateItem");
VORLAMEN_UNIT_ACTION(Dismiss, "command_window::Dismiss");
VORLAMEN_UNIT_ACTION(GeneratePassword, "command_window::GeneratePassword");
VORLAMEN_UNIT_ACTION(SelectNext, "command_window::SelectNext");
VORLAMEN_UNIT_ACTION(SelectPrevious, "command_window::SelectPrevious");
VORLAMEN_UNIT_ACTION(ToggleArchive, "command_window::ToggleArchive");

}  // namespace vorlamen::command_window

namespace vorlamen::item_details {

VORLAMEN_UNIT_ACTION(CopyField, "item_details::CopyField");
VORLAMEN_UNIT_ACTION(CopySelected, "item_details::CopySelected");
VORLAMEN_UNIT_ACTION(Edit, "item_details::Edit");
VORLAMEN_UNIT_ACTION(Fill, "item_details::Fill");
VORLAMEN_UNIT_ACTION(GoBack, "item_details::GoBack");
VORLAMEN_UNIT_ACTION(OpenActions, "item_details::OpenActions");
VORLAMEN_UNIT_ACTION(ToggleFavorite, "item_details::ToggleFavorite");
VORLAMEN_UNIT_ACTION(TogglePin, "item_details::TogglePin");
VORLAMEN_UNIT_ACTION(ToggleReveal, "item_details::ToggleReveal");

}  // namespace vorlamen::item_details

namespace vorlamen::item_share {

VORLAMEN_UNIT_ACTION(PickLevel, "item_share::PickLevel");
VORLAMEN_UNIT_ACTION(Share, "item_share::Share");

}  // namespace vorlamen::item_share

namespace vorlamen::item_history {

VORLAMEN_UNIT_ACTION(Confirm, "item_history::Confirm");
VORLAMEN_UNIT_ACTION(GoBack, "item_history::GoBack");
VORLAMEN_UNIT_ACTION(ToggleReveal, "item_history::ToggleReveal");

}  // namespace vorlamen::item_history

namespace vorlamen::item_form {

VORLAMEN_UNIT_ACTION(Generate, "item_form::Generate");
VORLAMEN_UNIT_ACTION(NextField, "item_form::NextField");
VORLAMEN_UNIT_ACTION(OpenActions, "item_form::OpenActions");
VORLAMEN_UNIT_ACTION(PreviousField, "item_form::PreviousField");
VORLAMEN_UNIT_ACTION(Save, "item_form::Save");
VORLAMEN_UNIT_ACTION(Submit, "item_form::Submit");
VORLAMEN_UNIT_ACTION(TogglePin, "item_form::TogglePin");

}  // namespace vorlamen::item_form

namespace vorlamen::new_item {

VORLAMEN_UNIT_ACTION(Choose1, "new_item::Choose1");
VORLAMEN_UNIT_ACTION(Choose2, "new_item::Choose2");
VORLAMEN_UNIT_ACTION(Choose3, "new_item::Choose3");
VORLAMEN_UNIT_ACTION(Choose4, "new_item::Choose4");
VORLAMEN_UNIT_ACTION(Choose5, "new_item::Choose5");
VORLAMEN_UNIT_ACTION(Choose6, "new_item::Choose6");

}  // namespace vorlamen::new_item

namespace vorlamen::generator {

VORLAMEN_UNIT_ACTION(Another, "generator::Another");
VORLAMEN_UNIT_ACTION(CopyPassword, "generator::CopyPassword");
VORLAMEN_UNIT_ACTION(NextField, "generator::NextField");
VORLAMEN_UNIT_ACTION(PreviousField, "generator::PreviousField");
VORLAMEN_UNIT_ACTION(SaveAsLogin, "generator::SaveAsLogin");
VORLAMEN_UNIT_ACTION(TogglePin, "generator::TogglePin");

}  // namespace vorlamen::generator

namespace vorlamen::security_list {

VORLAMEN_UNIT_ACTION(Confirm, "security_list::Confirm");
VORLAMEN_UNIT_ACTION(GoBack, "security_list::GoBack");
VORLAMEN_UNIT_ACTION(ToggleIgnored, "security_list::ToggleIgnored");

}  // namespace vorlamen::security_list

namespace vorlamen::move_to_space {

// The 1-based position of a space in the list; 0 or a number past the list is ignored.
struct Choose final : framework::ActionOf<Choose> {
    static constexpr std::string_view action_name = "move_to_space::Choose";
    Choose() = default;
    explicit Choose(std::uint64_t number) : number(number) {}
    std::uint64_t number = 0;
    bool operator==(const Choose&) const = default;
};

VORLAMEN_UNIT_ACTION(Confirm, "move_to_space::Confirm");
VORLAMEN_UNIT_ACTION(GoBack, "move_to_space::GoBack");

}  // namespace vorlamen::move_to_space

namespace vorlamen::settings_window {

VORLAMEN_UNIT_ACTION(CloseWindow, "settings_window::CloseWindow");
VORLAMEN_UNIT_ACTION(Dismiss, "settings_window::Dismiss");

}  // namespace vorlamen::settings_window

namespace vorlamen::transfer_window {

VORLAMEN_UNIT_ACTION(CloseWindow, "transfer_window::CloseWindow");
VORLAMEN_UNIT_ACTION(Dismiss, "transfer_window::Dismiss");

}  // namespace vorlamen::transfer_window

namespace vorlamen::feedback_window {

VORLAMEN_UNIT_ACTION(SendFeedback, "feedback_window::SendFeedback");

}  // namespace vorlamen::feedback_window

namespace vorlamen::locked {

VORLAMEN_UNIT_ACTION(CloseHelp, "locked::CloseHelp");

}  // namespace vorlamen::locked

namespace vorlamen::code_field {

VORLAMEN_UNIT_ACTION(PasteCode, "code_field::PasteCode");

}  // namespace vorlamen::code_field

#undef VORLAMEN_UNIT_ACTION

namespace vorlamen {

inline constexpr std::size_t action_count = 71;

// One record per action type {name, builder}, the table the registry is built from.
[[nodiscard]] std::span<const framework::ActionRecord, action_count> action_records() noexcept;

// Builds any action by name: an action without fields from any JSON value, never inspected; one
// with fields never ("<name> cannot be built from JSON").
[[nodiscard]] const framework::ActionRegistry& action_registry();

}  // namespace vorlamen
