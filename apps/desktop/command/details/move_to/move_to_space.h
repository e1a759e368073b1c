#pragma once

// The move view's state and what it does: where the chosen items are, where they may go, the
// chooser's selection and confirmation, the people counts, and the requests it hands to the
// command window once the user confirms. Tested without a display: the view draws this state
// and forwards its keys and clicks here.

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "command/entries/list_entry.h"
#include "command/list_math/move_plan.h"
#include "sync/records/shared_vault.h"
#include "sync/spaces/account_reads.h"
#include "vault/base/item_id.h"
#include "vault/item/item_content.h"
#include "vault/model/card.h"
#include "vault/store/vault_store.h"

namespace vorlamen::command::details::move_to {

// One place where items are or may go.
struct MoveTarget {
    // The space's member count once the server's list arrived; always none for the vault.
    std::optional<std::uint32_t> people;
    // The space's name, or the personal vault's label.
    QString name;
    // None: the personal vault.
    ItemPlace place;
    friend bool operator==(const MoveTarget&, const MoveTarget&) = default;
};

// One item the command window is asked to move.
struct MoveRequest {
    vault::ItemId item_id;
    MoveTarget target;
    // The item is in a space now.
    bool from_space = false;
    friend bool operator==(const MoveRequest&, const MoveRequest&) = default;
};

// What the view asks of the command window.
struct MoveEvent {
    struct Cancel {
        friend bool operator==(const Cancel&, const Cancel&) = default;
    };
    struct MoveOne {
        MoveRequest request;
        friend bool operator==(const MoveOne&, const MoveOne&) = default;
    };
    struct MoveMany {
        std::vector<MoveRequest> requests;
        friend bool operator==(const MoveMany&, const MoveMany&) = default;
    };
    struct OpenSpaces {
        friend bool operator==(const OpenSpaces&, const OpenSpaces&) = default;
    };
    std::variant<Cancel, MoveOne, MoveMany, OpenSpaces> value;
    friend bool operator==(const MoveEvent&, const MoveEvent&) = default;
};

// The account's stored spaces, read once, and where items are among them. Every answer is made
// under the caller's hold of the vault; a space list that cannot be read counts as no space.
class SpacePlaces {
  public:
    // Lists the stored spaces of `store` (once; a failure leaves none).
    [[nodiscard]] static SpacePlaces read(vault::VaultStore& store);

    struct Space {
        vault::IdBytes id{};
        QString name;
        SpaceCandidate candidate;
    };
    [[nodiscard]] std::span<const Space> spaces() const noexcept { return spaces_; }

    // Where item `id` is: none when it has no server copy, is the user's own, or its copy cannot
    // be read; else its space and that space's name (empty when the space is not stored).
    [[nodiscard]] std::optional<MoveTarget> space_of_item(vault::VaultStore& store,
                                                          const vault::ItemId& id) const;

  private:
    std::vector<Space> spaces_;
};

// The view's state.
struct MoveToSpace {
    // The items to move, in the caller's order; never empty.
    std::vector<vault::ItemId> item_ids;
    // The personal vault first when offered, then the spaces in stored order.
    std::vector<MoveTarget> targets;
    // The one place every item is in; none when in no space or in different places.
    std::optional<MoveTarget> current;
    bool mixed = false;
    QString title;
    // The single item's site icon; none for several.
    std::shared_ptr<const IconImage> icon;
    vault::ContentKind kind = vault::ContentKind::Login;
    std::optional<vault::CardBrand> card_brand;
    std::size_t selected = 0;
    bool confirming = false;

    // Builds the state for `item_ids` from `vault`: none when `item_ids` is empty, the vault is
    // locked, or the first item is trashed or cannot be read. The first item's decrypted copy is
    // dropped (wiped) before this returns. Takes the vault's lock twice, never across a request.
    [[nodiscard]] static std::optional<MoveToSpace> make(sync::SharedVault& vault,
                                                         std::vector<vault::ItemId> item_ids,
                                                         std::shared_ptr<const IconImage> icon);
};

// Re-reads where the items are, for a confirmed move of several.
using PlaceReader = std::function<std::vector<ItemPlace>(std::span<const vault::ItemId>)>;

// A reader over `vault`: one hold, one listing of the spaces; items that cannot be read count as
// personal, and a locked vault gives every item as personal.
[[nodiscard]] PlaceReader vault_place_reader(std::shared_ptr<sync::SharedVault> vault);

// The chooser's steps on the state. Each answers whether the view must redraw and, when the
// user is done, the event for the command window.
class MoveToSpaceController {
  public:
    struct Outcome {
        bool redraw = false;
        std::optional<MoveEvent> event;
    };

    MoveToSpaceController(MoveToSpace state, PlaceReader places)
        : state_(std::move(state)), places_(std::move(places)) {}

    [[nodiscard]] const MoveToSpace& state() const noexcept { return state_; }

    // Enter and the main button: with no targets, OpenSpaces; when confirming, the commit;
    // else the confirmation.
    Outcome confirm();
    // Left, Escape and the dialog's cancel: back to choosing, else Cancel.
    Outcome go_back();
    // The back button: Cancel, even while confirming.
    Outcome leave();
    // A digit key.
    Outcome choose(std::uint32_t number);
    // Down (+1) and Up (-1).
    Outcome step(int direction);
    // The pointer entering row `row`: selects it unless confirming or already selected.
    Outcome hover(std::size_t row);
    // A click on row `row`: selects it, then the `confirm` step.
    Outcome click_row(std::size_t row);
    // The server's spaces arrived: counts for the targets and the present place (an empty list
    // clears them all; a space the list lacks gets none).
    Outcome apply_people(std::span<const sync::Space> spaces);

    // The requests of the confirmed move, without changing the state.
    [[nodiscard]] MoveEvent commit_move() const;

    // The description of moving to `target`, and the confirmation's.
    [[nodiscard]] QString move_description(const MoveTarget& target) const;
    [[nodiscard]] QString confirm_description() const;

  private:
    [[nodiscard]] QString described(const DescriptionChoice& choice,
                                    const MoveTarget& target) const;

    MoveToSpace state_;
    PlaceReader places_;
};

}  // namespace vorlamen::command::details::move_to
