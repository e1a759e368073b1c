/*
 * Lists the application's actions in one constant table and builds the name lookup from it. Each
 * row pairs an action's name with a builder function, made by one of two templates according to
 * whether the action has fields. `action_records` exposes the table itself, and `action_registry`
 * wraps the same table for building actions by name. A new action needs its type in the header, a
 * row here and a higher `action_count`.
 */
#include "base/actions/actions.h"

#include <array>

namespace vorlamen {
namespace {

// For actions that carry no data. The name comes from the type and the builder is instantiated for
// it, so `Quit` gives the row "vorlamen::Quit" with a builder that ignores the JSON value it is
// handed.
template <class A>
constexpr framework::ActionRecord without_fields() {
    return {A::action_name, &framework::build_ignoring_value<A>};
}

// For actions whose fields must be set in code, such as `Jump` with its target. Their names are
// still in the table, but the builder refuses. Listing such a type through `without_fields` would
// let it be built by name with the given value silently ignored.
template <class A>
constexpr framework::ActionRecord with_fields() {
    return {A::action_name, &framework::refuse_to_build<A>};
}

// The registry's one table, in the order of each namespace's list.
constexpr std::array<framework::ActionRecord, action_count> records = {
    without_fields<vorlamen::About>(),
    without_fields<vorlamen::CheckForUpdates>(),
    without_fields<vorlamen::CloseWindow>(),
    without_fields<vorlamen::Export>(),
    without_fields<vorlamen::Hide>(),
    without_fields<vorlamen::HideOthers>(),
    without_fields<vorlamen::Import>(),
    without_fields<vorlamen::LockVault>(),
    without_fields<vorlamen::Minimize>(),
    without_fields<vorlamen::OpenSettings>(),
    without_fields<vorlamen::Quit>(),
    without_fields<vorlamen::ShowAll>(),
    without_fields<vorlamen::SyncNow>(),
    without_fields<vorlamen::Unavailable>(),
    with_fields<vorlamen::command_window::ChooseSpace>(),
    without_fields<vorlamen::command_window::Confirm>(),
    without_fields<vorlamen::command_window::CreateItem>(),
    with_fields<vorlamen::command_window::Delete>(),
    without_fields<vorlamen::command_window::Dismiss>(),
    with_fields<vorlamen::command_window::Extend>(),
    without_fields<vorlamen::command_window::GeneratePassword>(),
    with_fields<vorlamen::command_window::Jump>(),
    without_fields<vorlamen::command_window::SelectNext>(),
    without_fields<vorlamen::command_window::SelectPrevious>(),
    without_fields<vorlamen::command_window::ToggleArchive>(),
    without_fields<vorlamen::item_details::CopyField>(),
    without_fields<vorlamen::item_details::CopySelected>(),
    without_fields<vorlamen::item_details::Edit>(),
    without_fields<vorlamen::item_details::Fill>(),
    without_fields<vorlamen::item_details::GoBack>(),
    without_fields<vorlamen::item_details::OpenActions>(),
    without_fields<vorlamen::item_details::ToggleFavorite>(),
    without_fields<vorlamen::item_details::TogglePin>(),
    without_fields<vorlamen::item_details::ToggleReveal>(),
    without_fields<vorlamen::item_share::PickLevel>(),
    without_fields<vorlamen::item_share::Share>(),
    without_fields<vorlamen::item_history::Confirm>(),
    without_fields<vorlamen::item_history::GoBack>(),
    without_fields<vorlamen::item_history::ToggleReveal>(),
    without_fields<vorlamen::item_form::Generate>(),
    without_fields<vorlamen::item_form::NextField>(),
    without_fields<vorlamen::item_form::OpenActions>(),
    without_fields<vorlamen::item_form::PreviousField>(),
    without_fields<vorlamen::item_form::Save>(),
    without_fields<vorlamen::item_form::Submit>(),
    without_fields<vorlamen::item_form::TogglePin>(),
    without_fields<vorlamen::new_item::Choose1>(),
    without_fields<vorlamen::new_item::Choose2>(),
    without_fields<vorlamen::new_item::Choose3>(),
    without_fields<vorlamen::new_item::Choose4>(),
    without_fields<vorlamen::new_item::Choose5>(),
    without_fields<vorlamen::new_item::Choose6>(),
    without_fields<vorlamen::generator::Another>(),
    without_fields<vorlamen::generator::CopyPassword>(),
    without_fields<vorlamen::generator::NextField>(),
    without_fields<vorlamen::generator::PreviousField>(),
    without_fields<vorlamen::generator::SaveAsLogin>(),
    without_fields<vorlamen::generator::TogglePin>(),
    without_fields<vorlamen::security_list::Confirm>(),
    without_fields<vorlamen::security_list::GoBack>(),
    without_fields<vorlamen::security_list::ToggleIgnored>(),
    with_fields<vorlamen::move_to_space::Choose>(),
    without_fields<vorlamen::move_to_space::Confirm>(),
    without_fields<vorlamen::move_to_space::GoBack>(),
    without_fields<vorlamen::settings_window::CloseWindow>(),
    without_fields<vorlamen::settings_window::Dismiss>(),
    without_fields<vorlamen::transfer_window::CloseWindow>(),
    without_fields<vorlamen::transfer_window::Dismiss>(),
    without_fields<vorlamen::feedback_window::SendFeedback>(),
    without_fields<vorlamen::locked::CloseHelp>(),
    without_fields<vorlamen::code_field::PasteCode>(),
};

}  // namespace

// The span's length is part of its type, so the table and `action_count` have to agree at compile
// time. One row too many does not compile, but one too few does: the last record is then
// value-initialised and names no action. The table has static storage, so the span stays valid for
// the whole run.
std::span<const framework::ActionRecord, action_count> action_records() noexcept {
    return records;
}

const framework::ActionRegistry& action_registry() {
    // Built on the first call and shared by later ones; the language makes this first
    // initialisation thread-safe. The table is a compile-time constant, so it is ready even if the
    // first call comes during static initialisation.
    static const framework::ActionRegistry registry(records);
    return registry;
}

}  // namespace vorlamen
