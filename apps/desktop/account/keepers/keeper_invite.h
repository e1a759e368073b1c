#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// One row of a keeper step: the state of inviting another person to keep a copy of one of the
// account's codes, and the check of the e-mail typed for them. Qt-free.
namespace vorlamen::onboarding {

// A transition `KeeperInvite::handle` refused, by the names of the state and the event.
struct KeeperInviteRefused {
    std::string_view state;
    std::string_view event;
    bool operator==(const KeeperInviteRefused&) const = default;
};

class KeeperInvite {
  public:
    enum class State : std::uint8_t { Typing, Refused, Sending, Invited, Shared };
    enum class Event : std::uint8_t { refuse, send, invite, share, fail, edit };

    // A row in `Typing`, with no text.
    KeeperInvite() = default;

    // Moves on `event` when the table allows it: the new state's text is then present and
    // empty, the old one dropped. Refused pairs leave the row as it was.
    //   Typing  refuse -> Refused   Typing  send -> Sending
    //   Refused refuse -> Refused   Refused send -> Sending   Refused edit -> Typing
    //   Sending invite -> Invited   Sending share -> Shared   Sending fail -> Refused
    [[nodiscard]] std::expected<State, KeeperInviteRefused> handle(Event event);

    [[nodiscard]] State state() const noexcept { return state_; }
    // The state's text: the message of `Refused`, the e-mail of `Sending`, `Invited` and
    // `Shared`; none in `Typing`. Copies share one string.
    [[nodiscard]] const std::shared_ptr<const std::string>& text() const noexcept { return text_; }
    // Sets the current state's text; ignored in `Typing`.
    void set_text(std::string text);

  private:
    State state_ = State::Typing;
    std::shared_ptr<const std::string> text_;
};

// The name of a state or an event as a refusal reports it ("Typing", "send").
[[nodiscard]] std::string_view state_name(KeeperInvite::State state) noexcept;
[[nodiscard]] std::string_view event_name(KeeperInvite::Event event) noexcept;

// Nothing when `entered`, without its surrounding Unicode white space, may be invited; otherwise
// the message to show, translated: not an e-mail address by `looks_like_email`
// ("backup.invalidEmail"), or the account's own address, both trimmed and compared in full
// Unicode lower case ("backup.ownEmail"). An empty `own_email` matches no address.
[[nodiscard]] std::optional<std::string> validate_keeper_email(std::string_view entered,
                                                               std::string_view own_email);

}  // namespace vorlamen::onboarding
