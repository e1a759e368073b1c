// `ItemForm::save`: the form's draft into stored items, under the session's vault lock.

#include <algorithm>
#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "account/usage_events.h"
#include "command/form/item_form.h"
#include "command/form/model/form_fields.h"
#include "framework/app_context.h"
#include "icons/site_display_name.h"
#include "icons/site_icon_requests.h"
#include "platform/log.h"
#include "session/session.h"
#include "vault/base/unicode.h"
#include "vault/store/items.h"

namespace vorlamen::command::form {

using vault::FieldId;

namespace {

// Stands in as the error text when a draft can't be built into an item.
constexpr std::string_view unreadable_value = "a value can't be read";

// The three values that can fail to read, checked before a save.
constexpr std::array<FieldId, 3> checked_fields{FieldId::OneTimeCode, FieldId::Expiry,
                                                FieldId::ExpiresAt};

bool is_checked(FieldId id) {
    return std::ranges::find(checked_fields, id) != checked_fields.end();
}

// What a store pass came to, before the lock is released.
struct StorePass {
    enum Tag : std::uint8_t { Written, ChangedElsewhere, Failed };
    Tag tag = Written;
    std::string error;
    // Set by a single save only; `count` is set by a bulk save only.
    vault::ItemId id;
    std::uint64_t count = 0;
};

StorePass failed(std::string error) {
    return {StorePass::Failed, std::move(error), {}, 0};
}

StorePass moved_on() {
    return {StorePass::ChangedElsewhere, {}, {}, 0};
}

// The live stored item `id`, or why not: a trashed one reads as not found.
std::expected<vault::Item, vault::VaultError> read_live(vault::VaultStore& store,
                                                        const vault::ItemId& id) {
    // Two layers: the outer result says whether the lookup worked, the inner optional whether the
    // item is in the trash.
    auto trashed = vault::item_trashed_at(store, id);
    if (!trashed) {
        return std::unexpected(trashed.error());
    }
    if (trashed->has_value()) {
        return std::unexpected(vault::VaultError::item_not_found(id));
    }
    return vault::read_item(store, id);
}

}  // namespace

// Bulk edits and single items take separate paths with the same shape: check the values, take the
// vault lock, compare the stored items with what the form loaded, write, release the lock, then
// report. Returns before the lock is taken leave the store untouched. Nothing means there was
// nothing to save or no vault to save to; Invalid moves the focus to a field that can't be read.
SaveOutcome ItemForm::save(framework::AppContext& context) {
    vault::Draft draft = current_draft();
    const auto* session = context.globals().find<Session>();
    // Sharing ownership keeps the vault alive through the save even if the session drops it.
    const std::shared_ptr<sync::SharedVault> vault = session != nullptr ? session->vault : nullptr;

    if (bulk) {
        // An unchanged bulk form just closes, with no check and no vault needed.
        if (draft == baseline) {
            if (send) {
                send(ItemFormEvent{ItemFormEvent::Closed, {}, 0});
            }
            return SaveOutcome::Sent;
        }
        // Only what the user changed is checked: a value no item can read is left alone.
        invalid.clear();
        for (const FieldId id : form_fields_of_kind(kind)) {
            // A value equal to the merged one was not edited here and is passed over.
            if (!is_checked(id) || draft.value(id) == bulk->merged.value(id)) {
                continue;
            }
            if (const auto problem = draft.field_status(id)) {
                invalid.emplace(id, static_cast<std::uint8_t>(*problem));
            }
        }
        if (!invalid.empty()) {
            focus_field(invalid.begin()->first);
            return SaveOutcome::Invalid;
        }
        if (vault == nullptr) {
            return SaveOutcome::Nothing;
        }
        const std::vector<BulkItem> selected = bulk->items;
        const vault::Draft merged = bulk->merged;
        const vault::DraftLocale locale = draft_locale();
        StorePass pass;
        {
            auto guard = vault->lock();
            // Without the lock the save ends before any read or write.
            if (!guard) {
                return SaveOutcome::Nothing;
            }
            std::vector<vault::Item> kept;
            for (const BulkItem& chosen : selected) {
                auto stored = read_live(guard->store(), chosen.id);
                if (!stored) {
                    pass = failed(stored.error().message());
                    break;
                }
                // An item whose time differs was changed after it was selected. One such item
                // stops the whole pass: if the second of three differs, the first is already in
                // `kept` but is not written.
                if (stored->updated_at != chosen.updated_at) {
                    pass = moved_on();
                    break;
                }
                // Each item's draft is made once; an item the change leaves as it was is skipped.
                const vault::Draft own = vault::Draft::from_item(*stored, locale);
                vault::Draft target = own;
                target.apply_bulk_edit(draft, merged);
                // Skipped items are not counted either: of five selected, two of which already
                // have the new value, three are written and reported.
                if (target == own) {
                    continue;
                }
                auto built = target.build_item(*std::move(stored));
                if (!built) {
                    pass = failed(std::string(unreadable_value));
                    break;
                }
                kept.push_back(*std::move(built));
            }
            // With nothing kept the store is not called, yet the outcome is still Written with a
            // count of 0.
            if (pass.tag == StorePass::Written && !kept.empty()) {
                // All or nothing: a retry after a failure finds every item as it was.
                if (auto written =
                        vault::save_new_item_to_space(guard->store(), kept, std::nullopt);
                    !written) {
                    pass = failed(written.error().message());
                }
            }
            if (pass.tag == StorePass::Written) {
                pass.count = kept.size();
            }
        }
        // Called outside the lock's block, and after failures as well as successful writes.
        notice_vault_change(context);
        switch (pass.tag) {
            case StorePass::Failed:
                platform::log_failure("could not save the items", pass.error);
                return SaveOutcome::Failed;
            case StorePass::ChangedElsewhere:
                changed_elsewhere = true;
                return SaveOutcome::ChangedElsewhere;
            case StorePass::Written:
                break;
        }
        if (send) {
            send(ItemFormEvent{ItemFormEvent::SavedMany, {}, pass.count});
        }
        return SaveOutcome::Sent;
    }

    // An empty form is turned away before any field is marked invalid.
    if (draft.is_blank()) {
        return SaveOutcome::Nothing;
    }
    const std::optional<std::string> site = draft_site(draft);
    // A title of spaces counts as missing and takes the site's display name, but only from an icon
    // of the draft's present site, not one left from an earlier address. `draft` is a local value,
    // so the title is filled in there.
    if (vault::trim(draft.title.view()).empty() && site_icon.icon && site &&
        *site == site_icon.icon->site) {
        if (std::optional<std::string> name = site_display_name(*site_icon.icon)) {
            draft.title = vault::SecretString(*name);
        }
    }
    invalid.clear();
    // Unlike the bulk path, all checked fields of this kind are tested, edited or not.
    for (const FieldId id : form_fields_of_kind(kind)) {
        if (!is_checked(id)) {
            continue;
        }
        if (const auto problem = draft.field_status(id)) {
            invalid.emplace(id, static_cast<std::uint8_t>(*problem));
        }
    }
    if (!invalid.empty()) {
        focus_field(invalid.begin()->first);
        return SaveOutcome::Invalid;
    }

    const std::optional<vault::ItemId> edited = editing;
    const std::optional<std::int64_t> loaded = loaded_updated_at;
    // A space the header does not offer shows as the personal vault, so it saves there.
    std::optional<vault::IdBytes> space;
    // A space applies only to new items; an edited item ignores `save_in`.
    if (!edited && save_in && std::ranges::any_of(spaces, [&](const SpaceChoice& choice) {
            return choice.id == *save_in;
        })) {
        space = save_in;
    }
    std::optional<vault::SiteIcon> icon;
    if (site) {
        // An icon belonging to another site is not saved with the item; the draft's own site is
        // passed to `forget` instead.
        if (site_icon.icon && site_icon.icon->site == *site) {
            icon = site_icon.icon;
        } else if (const auto* requests = context.globals().find<SiteIconRequests>();
                   requests != nullptr && requests->forget) {
            requests->forget(*site);
        }
    }
    if (vault == nullptr) {
        return SaveOutcome::Nothing;
    }

    StorePass pass;
    {
        auto guard = vault->lock();
        if (!guard) {
            return SaveOutcome::Nothing;
        }
        // Stays empty for a new item, and `build_item` then starts from no stored item.
        std::optional<vault::Item> existing;
        if (edited) {
            auto stored = read_live(guard->store(), *edited);
            if (!stored) {
                pass = failed(stored.error().message());
            } else if (!loaded || stored->updated_at != *loaded) {
                pass = moved_on();
            } else {
                existing = *std::move(stored);
            }
        }
        // Skipped when the stored item could not be read or has moved on, which keeps `pass` as
        // set above.
        if (pass.tag == StorePass::Written) {
            auto built = draft.build_item(std::move(existing));
            if (!built) {
                pass = failed(std::string(unreadable_value));
            } else {
                // With no matching icon, the item keeps whatever `build_item` gave it.
                if (icon) {
                    built->site_icon = std::move(icon);
                }
                // Copied out while the built item exists, since the Saved event below needs the id
                // after this block.
                pass.id = built->id;
                // The item and its space go in one transaction: a failure leaves neither.
                auto written = space
                                   ? vault::save_new_item_to_space(guard->store(), {*built}, space)
                                   : vault::save_item(guard->store(), *built);
                if (!written) {
                    pass = failed(written.error().message());
                }
            }
        }
    }
    notice_vault_change(context);
    switch (pass.tag) {
        case StorePass::Failed:
            platform::log_failure("could not save the item", pass.error);
            return SaveOutcome::Failed;
        case StorePass::ChangedElsewhere:
            changed_elsewhere = true;
            return SaveOutcome::ChangedElsewhere;
        case StorePass::Written:
            break;
    }
    // Reached only after a successful write, so failed attempts and edits record no creation.
    if (!edited) {
        record_usage(UsageEvent{UsageEventKind::ItemCreated, static_cast<std::uint8_t>(kind), 0});
    }
    // `send` may be unset; the save still counts as Sent.
    if (send) {
        send(ItemFormEvent{ItemFormEvent::Saved, pass.id, 0});
    }
    return SaveOutcome::Sent;
}

}  // namespace vorlamen::command::form
