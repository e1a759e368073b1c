#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "settings/core/settings_state.h"
#include "settings/space/loaded_space.h"

namespace vorlamen::settings::space {

// The notice an operation leaves on the page; it stays until the next one replaces it.
struct Invited {
    std::uint64_t count = 0;
};
struct Removed {
    std::string name;
    std::uint64_t item_count = 0;
};
struct Error {
    std::string text;
};
using SpaceNotice = std::variant<Created, CreatedFailed, Invited, Removed, Error>;

enum class NoticeTone : std::uint8_t { Success, Warning, Info, Error };
enum class NoticeLink : std::uint8_t { None, TryAgain, SeeCode };

// A notice as the page draws it. `code_member` and `code_member_name` name the manager a
// "See code" link compares with.
struct NoticeLook {
    std::string text;
    std::string_view icon;
    NoticeTone tone = NoticeTone::Info;
    NoticeLink link = NoticeLink::None;
    vault::IdBytes code_member{};
    std::string code_member_name;
};

// The stored notice on every tab; without one, a plain member's own waiting notice on People.
[[nodiscard]] std::optional<NoticeLook> space_notice(const std::optional<SpaceNotice>& stored,
                                                     const LoadedSpace& space, SpaceTab tab);

}  // namespace vorlamen::settings::space
