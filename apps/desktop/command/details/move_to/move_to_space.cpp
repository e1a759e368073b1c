/*
 * Works out where a selection of items can be moved and carries the choice through to a move
 * event. `MoveToSpace::make` takes one snapshot under the vault lock: the items' places, a title
 * and the targets on offer. The controller then changes only that snapshot; its handlers answer
 * with an `Outcome` holding a redraw flag and, when the view is done, an event for the caller.
 * Nothing is moved here: the event carries the requests. An empty place stands for personal
 * throughout, both for items and for targets.
 */
#include "command/details/move_to/move_to_space.h"

#include <algorithm>
#include <string>
#include <utility>

#include "base/i18n/translate.h"
#include "sync/keys/key_ring.h"
#include "vault/model/display_text.h"
#include "vault/store/items.h"
#include "vault/store/server_rows.h"

namespace vorlamen::command::details::move_to {
namespace {

QString qt(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// No current place can mean personal or several different places; `mixed` tells the two apart, so
// both must be passed on together.
CommonPlace common_of(const MoveToSpace& state) {
    return CommonPlace{state.current ? state.current->place : ItemPlace{}, state.mixed};
}

std::string utf8(const QString& text) {
    return text.toStdString();
}

}  // namespace

// A failed listing gives an empty set rather than an error, so the caller carries on with no
// spaces to offer and no names to look up.
SpacePlaces SpacePlaces::read(vault::VaultStore& store) {
    SpacePlaces places;
    auto listed = sync::stored_spaces(store);
    if (!listed) {
        return places;
    }
    places.spaces_.reserve(listed->spaces.size());
    for (const sync::SpaceEntry& entry : listed->spaces) {
        // Every role other than plain member counts as managing; the right to manage keys is kept
        // beside it as a separate condition.
        const bool manages = entry.role != vault::SpaceRole::Member;
        places.spaces_.push_back(Space{entry.id, qt(entry.name),
                                       SpaceCandidate{entry.id, manages, entry.can_manage_keys}});
    }
    return places;
}

// None covers a failed read, an item without a server row and an owner that is not a space;
// callers treat all three as personal.
std::optional<MoveTarget> SpacePlaces::space_of_item(vault::VaultStore& store,
                                                     const vault::ItemId& id) const {
    auto row = vault::read_server_item(store, id);
    if (!row || !row->has_value() || (*row)->owner.kind != vault::ItemOwner::Kind::Space) {
        return std::nullopt;
    }
    const vault::IdBytes& owner = (*row)->owner.id;
    const auto found = std::find_if(spaces_.begin(), spaces_.end(),
                                    [&](const Space& space) { return space.id == owner; });
    // A space absent from the listing still yields its id, with an empty name, so the item is not
    // mistaken for a personal one.
    return MoveTarget{std::nullopt, found != spaces_.end() ? found->name : QString(), owner};
}

// None when there are no ids, the vault cannot be locked, or the first item is in the trash or
// cannot be read. The first item alone supplies the kind and card brand; places are read for every
// item.
std::optional<MoveToSpace> MoveToSpace::make(sync::SharedVault& vault,
                                             std::vector<vault::ItemId> item_ids,
                                             std::shared_ptr<const IconImage> icon) {
    if (item_ids.empty()) {
        return std::nullopt;
    }
    MoveToSpace state;
    std::vector<std::optional<MoveTarget>> places;
    // Declared outside the locked block because the targets are worked out from these copies after
    // the lock is released.
    SpacePlaces spaces;
    {
        auto held = vault.lock();
        if (!held) {
            return std::nullopt;
        }
        vault::VaultStore& store = held->store();
        auto trashed = vault::item_trashed_at(store, item_ids.front());
        // Two cases end here: the trash time could not be read, or it was read and is set.
        if (!trashed || trashed->has_value()) {
            return std::nullopt;
        }
        auto item = vault::read_item(store, item_ids.front());
        if (!item) {
            return std::nullopt;
        }
        state.kind = item->content.kind();
        if (const vault::CreditCard* card = item->content.credit_card()) {
            state.card_brand = vault::detect_card_brand(card->number.view());
        }
        // A single item shows its own title, or the name of its kind when that is empty; a larger
        // selection gets a count further down.
        if (item_ids.size() == 1) {
            const vault::SecretString title = vault::display_title(*item);
            state.title =
                title.view().empty() ? qt(i18n::kind_label(state.kind)) : qt(title.view());
        }
        // One listing of the spaces serves every item; the item itself goes (wiped) here.
        spaces = SpacePlaces::read(store);
        places.reserve(item_ids.size());
        for (const vault::ItemId& id : item_ids) {
            places.push_back(spaces.space_of_item(store, id));
        }
    }
    if (item_ids.size() > 1) {
        state.title =
            qt(i18n::translate("bulk.itemCount", {{"count", std::to_string(item_ids.size())}}));
    }

    std::vector<ItemPlace> where;
    where.reserve(places.size());
    for (const auto& place : places) {
        where.push_back(place ? place->place : ItemPlace{});
    }
    const CommonPlace common = common_place(where);
    state.mixed = common.mixed;
    // When the items share one space, the first item's entry stands for all of them and brings the
    // space's name along.
    if (common.current) {
        state.current = places.front();
    }
    if (personal_offered(common)) {
        state.targets.push_back(
            MoveTarget{std::nullopt, qt(i18n::translate("spaces.personal")), std::nullopt});
    }
    // Candidates are built in the same order as `spaces.spaces()`, because the indices
    // `offered_spaces` returns are used to look up that list. Filtering or sorting one without the
    // other would offer the wrong space.
    std::vector<SpaceCandidate> candidates;
    candidates.reserve(spaces.spaces().size());
    for (const SpacePlaces::Space& space : spaces.spaces()) {
        candidates.push_back(space.candidate);
    }
    for (std::size_t index : offered_spaces(candidates, common)) {
        const SpacePlaces::Space& space = spaces.spaces()[index];
        state.targets.push_back(MoveTarget{std::nullopt, space.name, space.id});
    }
    // Moved last, since the count and the places above are still taken from `item_ids`.
    state.item_ids = std::move(item_ids);
    state.icon = std::move(icon);
    return state;
}

// The answer has one place per id, in the order asked: for ids {a, b} with a in space S and b
// personal it is {S, empty}. Without a vault or a lock every place is empty. Each call locks the
// vault again, so it must not run while the caller holds that lock.
PlaceReader vault_place_reader(std::shared_ptr<sync::SharedVault> vault) {
    return [vault = std::move(vault)](std::span<const vault::ItemId> ids) {
        std::vector<ItemPlace> where(ids.size());
        if (!vault) {
            return where;
        }
        auto held = vault->lock();
        if (!held) {
            return where;
        }
        const SpacePlaces spaces = SpacePlaces::read(held->store());
        for (std::size_t i = 0; i < ids.size(); ++i) {
            if (auto place = spaces.space_of_item(held->store(), ids[i])) {
                where[i] = place->place;
            }
        }
        return where;
    };
}

// Takes two calls to move: the first opens the question and asks for a redraw, the second returns
// the move event. With no targets it leads to the spaces instead.
MoveToSpaceController::Outcome MoveToSpaceController::confirm() {
    if (state_.targets.empty()) {
        return {false, MoveEvent{MoveEvent::OpenSpaces{}}};
    }
    if (state_.confirming) {
        return {false, commit_move()};
    }
    state_.confirming = true;
    return {true, std::nullopt};
}

// Undoes one step at a time: an open question closes first, and only the next call cancels the
// view.
MoveToSpaceController::Outcome MoveToSpaceController::go_back() {
    if (state_.confirming) {
        state_.confirming = false;
        return {true, std::nullopt};
    }
    return leave();
}

MoveToSpaceController::Outcome MoveToSpaceController::leave() {
    return {false, MoveEvent{MoveEvent::Cancel{}}};
}

// Selects and opens the question in one go, skipping the first `confirm()`; a number that
// `chosen_target` turns down changes nothing.
MoveToSpaceController::Outcome MoveToSpaceController::choose(std::uint32_t number) {
    const auto chosen = chosen_target(number, state_.targets.size(), state_.confirming);
    if (!chosen) {
        return {};
    }
    state_.selected = *chosen;
    state_.confirming = true;
    return {true, std::nullopt};
}

MoveToSpaceController::Outcome MoveToSpaceController::step(int direction) {
    if (state_.confirming || state_.targets.empty()) {
        return {};
    }
    state_.selected = step_move_selection(state_.selected, state_.targets.size(), direction, false);
    return {true, std::nullopt};
}

// Staying on the selected row returns an empty outcome, so repeated pointer movement causes no
// redraw. The selection is also frozen while the question is open.
MoveToSpaceController::Outcome MoveToSpaceController::hover(std::size_t row) {
    if (state_.confirming || row >= state_.targets.size() || row == state_.selected) {
        return {};
    }
    state_.selected = row;
    return {true, std::nullopt};
}

MoveToSpaceController::Outcome MoveToSpaceController::click_row(std::size_t row) {
    if (row >= state_.targets.size()) {
        return {};
    }
    const bool moved = row != state_.selected;
    // Set before `confirm()`, which reads the selection to decide what is being asked or moved.
    state_.selected = row;
    Outcome outcome = confirm();
    outcome.redraw = outcome.redraw || moved;
    return outcome;
}

// Replaces every count, so a space missing from `spaces` loses its earlier number. Personal places
// never have one.
MoveToSpaceController::Outcome MoveToSpaceController::apply_people(
    std::span<const sync::Space> spaces) {
    auto count_of = [&](const ItemPlace& place) -> std::optional<std::uint32_t> {
        if (!place) {
            return std::nullopt;
        }
        const auto found =
            std::find_if(spaces.begin(), spaces.end(),
                         [&](const sync::Space& space) { return space.id == *place; });
        if (found == spaces.end()) {
            return std::nullopt;
        }
        return found->members;
    };
    for (MoveTarget& target : state_.targets) {
        target.people = count_of(target.place);
    }
    if (state_.current) {
        state_.current->people = count_of(state_.current->place);
    }
    return {true, std::nullopt};
}

// Needs at least one target, which `confirm()` checks first: with none, `size() - 1` wraps round
// and `at` throws. A selection past the end falls back to the last target, so 3 of 2 targets gives
// index 1.
MoveEvent MoveToSpaceController::commit_move() const {
    const MoveTarget target =
        state_.targets.at(std::min(state_.selected, state_.targets.size() - 1));
    if (state_.item_ids.size() == 1) {
        return MoveEvent{MoveEvent::MoveOne{
            MoveRequest{state_.item_ids.front(), target, state_.current.has_value()}}};
    }
    // Places are read afresh for several items, as the snapshot keeps only their common place and
    // each request must say whether its item leaves a space. Without a reader all count as
    // personal.
    const std::vector<ItemPlace> where =
        places_ ? places_(state_.item_ids) : std::vector<ItemPlace>(state_.item_ids.size());
    MoveEvent::MoveMany many;
    for (std::size_t i = 0; i < state_.item_ids.size(); ++i) {
        const ItemPlace from = i < where.size() ? where[i] : ItemPlace{};
        // Items that need no move are left out, so the event may hold fewer requests than the
        // selection has items, even none.
        if (!needs_move(from, target.place)) {
            continue;
        }
        many.requests.push_back(MoveRequest{state_.item_ids[i], target, from.has_value()});
    }
    return MoveEvent{std::move(many)};
}

QString MoveToSpaceController::described(const DescriptionChoice& choice,
                                         const MoveTarget& target) const {
    const std::string present = state_.current ? utf8(state_.current->name) : std::string();
    // Some sentences name the space the items are in now rather than the target, so the same
    // placeholder is filled from either one.
    const std::string space = choice.space_is_present ? present : utf8(target.name);
    const std::string count = std::to_string(state_.item_ids.size());
    const std::vector<i18n::NamedValue> values{
        {"space", space},
        {choice.uses_from ? "from" : "", present},
        {choice.uses_count ? "count" : "", count},
    };
    return qt(i18n::fill_placeholders(i18n::translate_text_key(choice.key), values));
}

QString MoveToSpaceController::move_description(const MoveTarget& target) const {
    return described(
        move_description_key(state_.item_ids.size(), common_of(state_), !target.place.has_value()),
        target);
}

QString MoveToSpaceController::confirm_description() const {
    // Checked before the clamp below, which would otherwise index an empty list.
    if (state_.targets.empty()) {
        return {};
    }
    const MoveTarget& target = state_.targets[std::min(state_.selected, state_.targets.size() - 1)];
    return described(confirm_description_key(state_.item_ids.size(), common_of(state_),
                                             !target.place.has_value()),
                     target);
}

}  // namespace vorlamen::command::details::move_to
