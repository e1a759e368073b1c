/*
 * Carries out what the space page's dialogs, menus and waiting rows ask for: renaming, leaving or
 * deleting a space, and changing its people, groups and invitations. A request begins with
 * can_start, which yields the service and vault, and with a KeptValues holding the ids and names
 * its result will need. Both go to start, which marks the busy state, runs the work on the API run
 * time and, back on the main thread, gives the outcome to an apply step. The ResultSteps from that
 * step are then acted on by carry_out. The page is looked up afresh when the result arrives, since
 * it may have closed meanwhile.
 */
#include "settings/space/space_actions.h"

#include <QPointer>
#include <QScrollBar>

#include <memory>
#include <optional>
#include <utility>

#include "account/accounts.h"
#include "base/i18n/translate.h"
#include "platform/log.h"
#include "session/backup/api_task.h"
#include "session/session.h"
#include "settings/space/dialog_checks.h"
#include "settings/space/invite_dialog.h"
#include "settings/space/space_page.h"
#include "settings/space/space_results.h"
#include "settings/stores/stores.h"
#include "settings/window/dialog_slot.h"
#include "settings/window/settings_window.h"
#include "sync/account/account_operations.h"
#include "sync/spaces/space_calls.h"
#include "vault/store/people_rows.h"
#include "window/toast.h"

namespace vorlamen::settings::space {
namespace {

using backup::AccountResult;

// What every operation needs to start: an open vault and an account service.
struct Start {
    sync::Accounts service;
    // Shared ownership: with_proof copies this pointer into its work, so the vault object outlives
    // a session that ends while the request is still running.
    std::shared_ptr<sync::SharedVault> vault;
};

// Takes the accounts object set on the window's state when there is one and otherwise asks the
// globals for the account service. The result is empty if the session, its vault or the service is
// missing, so a caller holding a Start can dereference both members without checking again.
std::optional<Start> can_start(const SettingsWindow& window) {
    const auto* session = window.context().globals().find<Session>();
    sync::Accounts service = window.state().accounts != nullptr
                                 ? window.state().accounts
                                 : account_service(window.context().globals());
    if (session == nullptr || session->vault == nullptr || service == nullptr) {
        return std::nullopt;
    }
    return Start{std::move(service), session->vault};
}

// Null when no space page is open. The result of a request can arrive after the page was closed,
// so each apply step handed to start has to accept a null state.
SpacePageState* page_state(SettingsWindowState& state) {
    SpacePage* page = open_space_page(state);
    return page != nullptr ? &page->state() : nullptr;
}

// Carries out what a result step asked of the window.
void carry_out(SettingsWindow& window, const ResultSteps& steps, const KeptValues& kept) {
    // Closing wins over dialog_done: a step that sets both only closes the dialog. With
    // dialog_done alone the dialog stays open, shows the step's message and has its busy flag
    // taken back here, as start had set it.
    if (steps.close_dialog) {
        close_settings_dialog(window);
    } else if (steps.dialog_done) {
        window.dialog_fields().dialog_error = steps.message;
        window.update_state([](SettingsWindowState& state) { state.busy = false; });
    }
    if (steps.leave_page) {
        framework::AppGlobals& globals = window.context().globals();
        // The space is taken out of the loaded list at once, so it disappears without waiting for
        // a refresh. The loaded() check has to come first, because std::get throws when the
        // variant holds something other than the list.
        if (const SpacesStore* store = globals.find<SpacesStore>();
            store != nullptr && store->loaded() != nullptr) {
            // The store found in the globals is const, so a copy is edited and then set as the new
            // value.
            SpacesStore edited = *store;
            remove_space_from_store(std::get<std::vector<Space>>(edited.value), kept.space_id);
            globals.set(std::move(edited));
        }
        window.update_state([&](SettingsWindowState& state) {
            // The page is left only if it still shows the space the request was about. If the user
            // opened another space while the request ran, that one stays open.
            if (const SpacePage* page = open_space_page(state);
                page != nullptr && page->shows(kept.space_id)) {
                state.open_space.reset();
            }
            state.open_menu.reset();
        });
        window.body()->verticalScrollBar()->setValue(0);
    }
    // Reloading the page and refreshing the list of spaces are separate requests of the step; both
    // come after the local removal above, so they start from the edited store.
    if (steps.reload) {
        reload_space(window);
    }
    if (steps.refresh_spaces) {
        refresh_spaces_store(window.context());
    }
    if (steps.toast) {
        (void)window::show_toast(QString::fromStdString(*steps.toast), std::nullopt, &window,
                                 window.context());
    }
    // Runs whatever the steps were, because dialog_error is written directly on the dialog's
    // fields and not through update_state.
    window.refresh();
}

// Marks the start, then runs `work` on the API run time and `apply` (a result step) with its
// outcome on the main thread. `dialog`: the window's busy flag is set (and, unless `keep_message`,
// the dialog's message cleared); else only `kept.busy_id` marks the row.
template <class T, class Work, class Apply>
void start(SettingsWindow& window, const Start& ready, bool dialog, bool keep_message,
           KeptValues kept, Work work, Apply apply) {
    // A retry starts without the last attempt's message, unless the caller wants it kept, as the
    // role dialog does. For a row operation the dialog's message is left alone either way.
    if (dialog && !keep_message) {
        window.dialog_fields().dialog_error.reset();
    }
    window.update_state([&](SettingsWindowState& state) {
        if (dialog) {
            state.busy = true;
        }
        // The row is marked only when a page is open and the caller set busy_id; without either
        // the work still starts, just with no marked row. The check reads kept here, before it is
        // moved into the continuation below.
        if (SpacePageState* page = page_state(state); page != nullptr && kept.busy_id) {
            page->busy_ids.push_back(*kept.busy_id);
            ++page->revision;
        }
        // The menu that triggered the operation closes as the work starts, not when it ends, and
        // its highlight goes with it.
        state.open_menu.reset();
        state.menu_highlight.reset();
    });
    auto future = backup::on_api_runtime<T>(ready.service, std::move(work));
    // The continuation is tied to the window and the future is detached, so nothing waits for it.
    // Since kept travels by value, a caller must fill it before calling start; later changes to
    // its own copy have no effect.
    std::move(future)
        .then(&window,
              [view = QPointer<SettingsWindow>(&window), kept = std::move(kept),
               apply = std::move(apply)](framework::TaskResult<AccountResult<T>> result) {
                  // The window may have been destroyed while the request ran. The request itself
                  // has ended by then; only its outcome is dropped.
                  if (view.isNull()) {
                      return;
                  }
                  const AccountResult<T> outcome = backup::settled(std::move(result));
                  ResultSteps steps;
                  // The apply step changes the page state inside the update and only returns its
                  // wishes. They are carried out after the update has ended, because carry_out
                  // makes updates of its own.
                  view->update_state([&](SettingsWindowState& state) {
                      steps = apply(page_state(state), kept, outcome);
                  });
                  carry_out(*view, steps, kept);
              })
        .detach();
}

// Void calls read as a `bool` task whose value is ignored.
template <class Call>
auto done_of(Call call) {
    // Success always becomes true and a failure keeps its error, so false never occurs as a value.
    // This gives calls without a result a type that start can carry as T; as_done turns it back
    // for the apply steps.
    return [call = std::move(call)]() mutable -> AccountResult<bool> {
        auto made = call();
        if (!made) {
            return std::unexpected(std::move(made.error()));
        }
        return true;
    };
}

// The error is copied and not moved, because the outcome belongs to the continuation and arrives
// as const.
Done as_done(const AccountResult<bool>& outcome) {
    if (!outcome) {
        return std::unexpected(outcome.error());
    }
    return {};
}

// Dereferences the service, so it needs a Start that came from can_start. The third member is null
// for each call made from here.
sync::SpaceCallContext call_of(const Start& ready) {
    return {*ready.service, ready.vault, nullptr};
}

// Used before any request has started, so there is no busy flag to take back. The error is tied to
// input 0, the name field, and needs the refresh to appear.
void name_required(SettingsWindow& window) {
    window.dialog_fields().dialog_error =
        DialogError::input(0, i18n::translate("spaceWindow.nameRequired"));
    window.refresh();
}

// The master password of input 0: copied into a wiping text at once and the input cleared.
// The input is a QLineEdit, whose own copies of the text cannot be wiped.
vault::SecretString take_password(SettingsWindow& window) {
    // The secret has to be read before the input is cleared, or it would be empty. Clearing also
    // means that after a failed attempt the password must be typed again. The null check covers an
    // input widget that no longer exists.
    DialogFields& fields = window.dialog_fields();
    vault::SecretString password = dialog_input_secret(fields, 0);
    if (!fields.dialog_inputs.empty() && !fields.dialog_inputs.front().isNull()) {
        fields.dialog_inputs.front()->clear();
    }
    return password;
}

// Proves `password` first when one is given, then runs `call` with the proof (null without).
template <class T, class Call>
auto with_proof(const Start& ready, std::optional<vault::SecretString> password, Call call) {
    // The returned work runs on the API run time, so unlocking the keys does not hold up the main
    // thread. It is mutable because the password is moved out of it, which makes it good for one
    // run. If the unlock fails, its error becomes the outcome and `call` is never reached; with no
    // password, `call` gets a default, null proof.
    return [service = ready.service, vault = ready.vault, password = std::move(password),
            call = std::move(call)]() mutable -> AccountResult<T> {
        sync::SharedProof proof;
        if (password) {
            auto made = sync::unlock_account_keys(*service, *vault, std::move(*password));
            if (!made) {
                return std::unexpected(std::move(made.error()));
            }
            proof = std::move(*made);
        }
        return call(proof);
    };
}

// False also when nothing is loaded or the person is not in the loaded list, so the answer is only
// as fresh as the page.
bool is_manager_of(const LoadedSpace* loaded, const vault::IdBytes& user_id) {
    if (loaded == nullptr) {
        return false;
    }
    const auto member = std::ranges::find(loaded->members, user_id, &SpaceMember::user_id);
    return member != loaded->members.end() && manages(member->role);
}

// Declared ahead because submit_dialog calls it; the definition sits in the unnamed namespace at
// the end, which is the same namespace within one source file.
void submit_invite(SettingsWindow& window, SpacePage& page, const Start& ready);

}  // namespace

// Handles the main button of whichever space dialog is open. Dialogs that only inform are closed
// first, without needing a session; the others need an open page and a Start. If no page is open,
// there is no space id to act on and the dialog just closes.
void submit_dialog(SettingsWindow& window, const SpaceDialog& dialog) {
    SpacePage* page = open_space_page(window.state());
    if (page == nullptr) {
        close_settings_dialog(window);
        return;
    }
    // A code opened only for viewing has nothing to send, so its button closes it. With
    // `confirming` set, the same dialog goes on to the confirm_member call below.
    if (std::holds_alternative<BeforeLeaving>(dialog) ||
        (std::holds_alternative<CompareCode>(dialog) &&
         !std::get<CompareCode>(dialog).confirming)) {
        close_settings_dialog(window);
        return;
    }
    // The groups are empty when open_compare_code could not lock the vault or read the contact.
    // The dialog then stays open and no confirmation is sent.
    if (const auto* compare = std::get_if<CompareCode>(&dialog);
        compare != nullptr && compare->code_groups.empty()) {
        return;  // nothing was compared
    }
    const std::optional<Start> ready = can_start(window);
    if (!ready) {
        return;  // a typed password goes with the input's text; nothing was copied
    }
    const sync::SpaceCallContext call = call_of(*ready);
    KeptValues kept;
    kept.space_id = page->state().space_id;
    const vault::IdBytes space_id = kept.space_id;
    const std::string typed = dialog_input_text(window.dialog_fields(), 0);

    // The branch is picked at compile time for each dialog type, and a type without a branch does
    // nothing. BeforeLeaving has none because it returned above; a new dialog type that sends
    // something needs a branch here.
    std::visit(
        [&]<class D>(const D& open) {
            if constexpr (std::is_same_v<D, Invite>) {
                submit_invite(window, *page, *ready);
            } else if constexpr (std::is_same_v<D, RenameSpace>) {
                const auto name = space_name_to_send(typed);
                if (!name) {
                    name_required(window);
                    return;
                }
                // The apply step gets the name that was sent, taken from here, and not the text in
                // the input, which may have changed by the time the result arrives.
                kept.new_name = *name;
                start<sync::SpaceChange>(
                    window, *ready, true, false, kept,
                    [call, space_id, name = *name] {
                        return sync::rename_space(call, space_id, name);
                    },
                    &apply_space_rename);
            } else if constexpr (std::is_same_v<D, LeaveSpace>) {
                kept.name = open.space_name;
                start<sync::SpaceChange>(
                    window, *ready, true, false, kept,
                    [call, space_id] { return sync::leave_space(call, space_id); },
                    &apply_leave_result);
            } else if constexpr (std::is_same_v<D, DeleteSpace>) {
                kept.name = open.space_name;
                // take_password runs while the arguments are built, so the input is already empty
                // when the request starts. The space is deleted only after the password has
                // produced a proof.
                start<sync::SpaceChange>(window, *ready, true, false, kept,
                                         with_proof<sync::SpaceChange>(
                                             *ready, take_password(window),
                                             [call, space_id](const sync::SharedProof& proof) {
                                                 return sync::delete_space(call, space_id, proof);
                                             }),
                                         &apply_delete_result);
            } else if constexpr (std::is_same_v<D, ChangeRole>) {
                // Sets both marks: the dialog's busy flag and the person's row. The second `true`
                // passed to start keeps the dialog's present message visible while the request
                // runs.
                kept.busy_id = open.user_id;
                std::optional<vault::SecretString> password;
                // Without ask_password the optional stays empty, with_proof skips the unlock and
                // set_member_role receives a null proof.
                if (open.ask_password) {
                    password = take_password(window);
                }
                start<sync::SpaceChange>(window, *ready, true, true, kept,
                                         with_proof<sync::SpaceChange>(
                                             *ready, std::move(password),
                                             [call, space_id, user = open.user_id,
                                              role = open.role](const sync::SharedProof& proof) {
                                                 return sync::set_member_role(call, space_id, user,
                                                                              role, proof);
                                             }),
                                         &apply_role_result);
            } else if constexpr (std::is_same_v<D, RemovePerson>) {
                kept.name = open.name;
                // Worked out now, on the main thread, because the work runs elsewhere and must not
                // read page state. The lambda carries only the resulting bool.
                const bool skip = is_manager_of(page->state().loaded(), open.user_id);
                start<sync::RemovedPerson>(
                    window, *ready, true, false, kept,
                    [call, space_id, user = open.user_id, skip] {
                        return sync::remove_person(call, space_id, user, skip);
                    },
                    &apply_remove_person_result);
            } else if constexpr (std::is_same_v<D, NewGroup>) {
                const auto name = group_name_to_send(typed);
                if (!name) {
                    name_required(window);
                    return;
                }
                // Unlike the renames, nothing is added to kept: the apply step finds what was made
                // in the CreatedCircle outcome.
                start<sync::CreatedCircle>(
                    window, *ready, true, false, kept,
                    [call, space_id, name = *name, person = open.user_id] {
                        return sync::new_group(call, space_id, name, person);
                    },
                    &apply_new_group_result);
            } else if constexpr (std::is_same_v<D, RenameGroup>) {
                const auto name = group_name_to_send(typed);
                if (!name) {
                    name_required(window);
                    return;
                }
                kept.new_name = *name;
                // Both the id and the new name are kept, so the result can be applied to the right
                // group after the dialog's own data is gone.
                kept.group_id = open.group_id;
                start<sync::SpaceChange>(
                    window, *ready, true, false, kept,
                    [call, group = open.group_id, name = *name] {
                        return sync::rename_group(call, group, name);
                    },
                    &apply_rename_group_result);
            } else if constexpr (std::is_same_v<D, DeleteGroup>) {
                kept.group_id = open.group_id;
                start<sync::SpaceChange>(
                    window, *ready, true, false, kept,
                    [call, group = open.group_id] { return sync::delete_group(call, group); },
                    &apply_delete_group_result);
            } else if constexpr (std::is_same_v<D, CompareCode>) {
                kept.user_id = open.user_id;
                // Reached only with `confirming` set and at least one code group. confirm_member
                // gives no value, hence the pair of done_of before the trip and as_done after it.
                start<bool>(window, *ready, true, false, kept,
                            done_of([call, space_id, user = open.user_id] {
                                return sync::confirm_member(call, space_id, user);
                            }),
                            [](SpacePageState* shown, const KeptValues& values,
                               const AccountResult<bool>& outcome) {
                                return apply_confirm_result(shown, values, as_done(outcome));
                            });
            } else if constexpr (std::is_same_v<D, RemoveOutside>) {
                kept.user_id = open.user_id;
                start<sync::SpaceChange>(
                    window, *ready, true, false, kept,
                    [call, space_id, user = open.user_id] {
                        return sync::remove_outside_person(call, space_id, user);
                    },
                    &apply_remove_outside_result);
            }
        },
        dialog);
}

// The open dialog is closed before the choice is acted on, because the invite path opens a dialog
// of its own. Someone alone in the space is led to inviting a person, anyone else to the People
// tab.
void before_leaving_choice(SettingsWindow& window, bool alone) {
    close_settings_dialog(window);
    if (alone) {
        open_invite_dialog(window, {});
    } else {
        select_tab(window, SpaceTab::People);
    }
}

// Each waiting state leads to its own next step: Key sends a request at once, Confirm opens the
// code to compare, and Group opens the menu for picking a group. Only Key needs an open page and a
// Start.
void waiting_state_action(SettingsWindow& window, WaitingState kind,
                          const vault::IdBytes& user_id) {
    const SpacePage* page = open_space_page(window.state());
    switch (kind) {
        case WaitingState::Key: {
            const std::optional<Start> ready = can_start(window);
            if (page == nullptr || !ready) {
                return;
            }
            KeptValues kept;
            kept.space_id = page->state().space_id;
            // The person's own row is marked busy; no dialog is involved, so start gets false for
            // `dialog`.
            kept.busy_id = user_id;
            start<bool>(window, *ready, false, false, kept,
                        done_of([call = call_of(*ready), space = kept.space_id, user_id] {
                            return sync::give_member_access(call, space, user_id);
                        }),
                        [](SpacePageState* shown, const KeptValues& values,
                           const AccountResult<bool>& outcome) {
                            return apply_give_access_result(shown, values, as_done(outcome));
                        });
            return;
        }
        case WaitingState::Confirm: {
            // The name is only for display. With no page, nothing loaded or an unknown person it
            // stays empty and the dialog still opens, as the comparison rests on user_id.
            std::string name;
            if (const LoadedSpace* loaded = page != nullptr ? page->state().loaded() : nullptr) {
                const auto member =
                    std::ranges::find(loaded->members, user_id, &SpaceMember::user_id);
                if (member != loaded->members.end()) {
                    name = display_name(*member);
                }
            }
            open_compare_code(window, user_id, std::move(name), true);
            return;
        }
        case WaitingState::Group:
            window.menu_key_action(OpenMenu{MenuKind::PutInGroup, MenuId(user_id)});
            return;
    }
}

// Reads the contact from the local vault and sends nothing. Any failure on the way, be it a
// missing session, a failed lock or an unreadable contact, leaves the groups empty, and
// submit_dialog then refuses to confirm.
void open_compare_code(SettingsWindow& window, const vault::IdBytes& user_id, std::string name,
                       bool confirming) {
    std::vector<std::string> groups;
    if (const auto* session = window.context().globals().find<Session>();
        session != nullptr && session->vault != nullptr) {
        // The guard lives only inside this `if`, so the vault is released before the dialog is
        // built.
        if (auto guard = session->vault->lock()) {
            if (auto contact = vault::read_contact(guard->store(), user_id)) {
                groups = compare_code_groups(guard->store().account(), *contact);
            }
        }
    }
    new_dialog_input(window, SettingsDialog(SpaceDialog(CompareCode{
                                 .name = std::move(name),
                                 .code_groups = std::move(groups),
                                 .user_id = user_id,
                                 .confirming = confirming,
                             })));
}

// Cancels one invitation. Its id serves twice: as busy_id to mark the row while the request runs,
// and as invitation_id to tell the apply step which one it was.
void run_people_operation(SettingsWindow& window, const vault::IdBytes& invitation_id) {
    const SpacePage* page = open_space_page(window.state());
    const std::optional<Start> ready = can_start(window);
    if (page == nullptr || !ready) {
        return;
    }
    KeptValues kept;
    kept.space_id = page->state().space_id;
    kept.busy_id = invitation_id;
    kept.invitation_id = invitation_id;
    start<sync::SpaceChange>(
        window, *ready, false, false, kept,
        [call = call_of(*ready), space = kept.space_id, invitation_id] {
            return sync::cancel_invitation(call, space, invitation_id);
        },
        &apply_cancel_invitation_result);
}

// Sends an invitation again to one address with the given role, outside the invite dialog. No
// busy_id is kept, so no row is marked while it runs.
void run_space_operation(SettingsWindow& window, const std::string& email, vault::SpaceRole role) {
    const SpacePage* page = open_space_page(window.state());
    const std::optional<Start> ready = can_start(window);
    if (page == nullptr || !ready) {
        return;
    }
    KeptValues kept;
    kept.space_id = page->state().space_id;
    start<bool>(
        window, *ready, false, false, kept,
        done_of([call = call_of(*ready), space = kept.space_id, email, role] {
            return sync::send_invitations(call, space, email, role);
        }),
        [](SpacePageState* shown, const KeptValues& values, const AccountResult<bool>& outcome) {
            return apply_resend_result(shown, values, as_done(outcome));
        });
}

// Adds the person to the group. The row marked busy is the group's, not the person's, while both
// ids are kept for the result.
void put_in_group(SettingsWindow& window, const vault::IdBytes& group_id,
                  const vault::IdBytes& user_id) {
    const SpacePage* page = open_space_page(window.state());
    const std::optional<Start> ready = can_start(window);
    if (page == nullptr || !ready) {
        return;
    }
    KeptValues kept;
    kept.space_id = page->state().space_id;
    kept.busy_id = group_id;
    kept.group_id = group_id;
    kept.user_id = user_id;
    start<bool>(
        window, *ready, false, false, kept, done_of([call = call_of(*ready), group_id, user_id] {
            return sync::add_to_group(call, group_id, user_id);
        }),
        [](SpacePageState* shown, const KeptValues& values, const AccountResult<bool>& outcome) {
            return apply_add_to_group_result(shown, values, as_done(outcome));
        });
}

// The reverse of put_in_group, with the same kept values, so here too the group's row is the one
// marked busy.
void take_out_of_group(SettingsWindow& window, const vault::IdBytes& group_id,
                       const vault::IdBytes& user_id) {
    const SpacePage* page = open_space_page(window.state());
    const std::optional<Start> ready = can_start(window);
    if (page == nullptr || !ready) {
        return;
    }
    KeptValues kept;
    kept.space_id = page->state().space_id;
    kept.busy_id = group_id;
    kept.group_id = group_id;
    kept.user_id = user_id;
    start<bool>(
        window, *ready, false, false, kept, done_of([call = call_of(*ready), group_id, user_id] {
            return sync::remove_from_group(call, group_id, user_id);
        }),
        [](SpacePageState* shown, const KeptValues& values, const AccountResult<bool>& outcome) {
            return apply_remove_from_group_result(shown, values, as_done(outcome));
        });
}

// Starts each invite round afresh: chips left from an earlier round are dropped and the role goes
// back to Member. The given addresses are added one by one through add_invite_chip, which gets the
// known addresses to check against.
void open_invite_dialog(SettingsWindow& window, const std::vector<std::string>& emails) {
    if (SpacePage* page = open_space_page(window.state())) {
        SpacePageState& state = page->state();
        state.invite_chips.clear();
        state.invite_role = vault::SpaceRole::Member;
        const KnownEmails known = known_emails(window, state);
        for (const std::string& email : emails) {
            add_invite_chip(state.invite_chips, email, known);
        }
        ++state.revision;
    }
    new_dialog_input(window, SettingsDialog(SpaceDialog(Invite{})));
    // The page is looked up again instead of reusing the earlier pointer, since opening the dialog
    // changes the window. The invite input is made after new_dialog_input, so that it belongs to
    // the new dialog.
    if (SpacePage* page = open_space_page(window.state())) {
        page->make_invite_input();
    }
    window.refresh();
}

namespace {

// Checks the whole list before anything is sent, then sends the invitations one after another in a
// single piece of work. The chips and role are copied into that work, so later edits on the page
// do not affect a round under way.
void submit_invite(SettingsWindow& window, SpacePage& page, const Start& ready) {
    SpacePageState& state = page.state();
    // Has to come before the chips are read, so that text still in the input is counted among
    // them.
    take_invite_text(window, true);
    const LoadedSpace* loaded = state.loaded();
    // While the space is not loaded, room is 0 but `over` is false, so the local limit does not
    // block the round. The server can still refuse, which the loop below records.
    const std::size_t room =
        loaded != nullptr ? invite_room(loaded->members.size(), loaded->invitations.size()) : 0;
    const bool over =
        loaded != nullptr && invite_over(loaded->family, state.invite_chips.size(), room);
    std::vector<std::string> emails = emails_from_chips(state.invite_chips);
    // One bad chip holds back the whole round: with three chips of which one is invalid, none is
    // sent. The refresh shows the state of the chips, and the dialog stays open without having
    // become busy.
    if (state.invite_chips.any_invalid() || emails.empty() || over) {
        window.refresh();
        return;
    }
    KeptValues kept;
    kept.space_id = state.space_id;
    start<InviteOutcome>(
        window, ready, true, false, kept,
        [call = call_of(ready), space = state.space_id, emails,
         role = state.invite_role]() -> AccountResult<InviteOutcome> {
            InviteOutcome outcome;
            // A refusal does not end the loop. If the second of three addresses is refused with
            // "family_full", the outcome is tried 3, failed with that one address and family_full
            // true.
            for (const std::string& email : emails) {
                ++outcome.tried;
                auto sent = sync::send_invitations(call, space, email, role);
                if (!sent) {
                    // Null when the error carries no server code; the address then counts as
                    // failed without setting either flag.
                    const std::string* code = sent.error().server_code();
                    // Or-ed with the earlier value, so a later address that fails for another
                    // reason cannot reset the flag.
                    outcome.family_full =
                        outcome.family_full || (code != nullptr && *code == "family_full");
                    outcome.space_limited =
                        outcome.space_limited || (code != nullptr && *code == "space_limited");
                    outcome.failed.push_back(email);
                }
            }
            return outcome;
        },
        [sent = emails](SpacePageState* shown, const KeptValues& values,
                        const AccountResult<InviteOutcome>& outcome) {
            // The round never fails as a whole; work that ended without a result sent nothing.
            InviteOutcome none;
            // Without a result the round is reported as failed for each address: with two
            // addresses, tried is 2 and failed lists both, so the apply step needs no separate
            // error path.
            none.failed = sent;
            none.tried = sent.size();
            return apply_invite_outcome(shown, values, outcome ? *outcome : none);
        });
}

}  // namespace

}  // namespace vorlamen::settings::space
