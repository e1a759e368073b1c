/*
 * Chooses the notice a space page shows and turns it into text, icon, tone and link. A notice
 * stored by an operation comes first, whichever tab is open. Without one, space_notice works out
 * from the loaded members whether the viewer is still waiting for the space key or to be
 * confirmed, and it does so on the People tab alone.
 */
#include "settings/space/space_notices.h"

#include <algorithm>

#include "base/i18n/translate.h"

namespace vorlamen::settings::space {
namespace {

// NoticeLook keeps the icon as a string_view, so the paths must be literals or other text that
// outlives each look.
constexpr std::string_view check_icon = "icons/circle-check.svg";
constexpr std::string_view alert_icon = "icons/triangle-alert.svg";
constexpr std::string_view info_icon = "icons/info.svg";

NoticeLook look_of(std::string text, std::string_view icon, NoticeTone tone,
                   NoticeLink link = NoticeLink::None) {
    NoticeLook look;
    look.text = std::move(text);
    look.icon = icon;
    look.tone = tone;
    look.link = link;
    return look;
}

NoticeLook stored_look(const SpaceNotice& notice, const LoadedSpace& space) {
    // Holds one overload for each alternative of SpaceNotice; std::visit does not compile while
    // one is missing.
    struct Visit {
        const LoadedSpace& space;
        NoticeLook operator()(const Created& created) const {
            const auto count = std::to_string(created.invitations_sent);
            std::string text;
            if (created.invitations_sent == 0) {
                text = i18n::translate("spaceWindow.createdNone", {{"space", space.name}});
            } else if (created.invitations_sent == 1) {
                text = i18n::translate("spaceWindow.createdOne", {{"space", space.name}});
            } else {
                text = i18n::translate("spaceWindow.createdMany",
                                       {{"space", space.name}, {"count", count}});
            }
            return look_of(std::move(text), check_icon, NoticeTone::Success);
        }
        NoticeLook operator()(const CreatedFailed& failed) const {
            const auto count = std::to_string(failed.emails.size());
            // A count of 1 takes the singular text; 0 and 2 both take the one with a number. The
            // TryAgain link belongs to this type, as the page's click handler looks for
            // CreatedFailed to get the addresses back.
            auto text = failed.emails.size() == 1
                            ? i18n::translate("spaceWindow.createdFailedOne")
                            : i18n::translate("spaceWindow.createdFailedMany", {{"count", count}});
            return look_of(std::move(text), alert_icon, NoticeTone::Warning, NoticeLink::TryAgain);
        }
        NoticeLook operator()(const Invited& invited) const {
            const auto count = std::to_string(invited.count);
            auto text = invited.count == 1
                            ? i18n::translate("spaceWindow.invitedOne")
                            : i18n::translate("spaceWindow.invitedMany", {{"count", count}});
            return look_of(std::move(text), check_icon, NoticeTone::Success);
        }
        NoticeLook operator()(const Removed& removed) const {
            const auto count = std::to_string(removed.item_count);
            auto text = removed.item_count == 1
                            ? i18n::translate("spaceWindow.removedOne", {{"name", removed.name}})
                            : i18n::translate("spaceWindow.removedMany",
                                              {{"name", removed.name}, {"count", count}});
            return look_of(std::move(text), alert_icon, NoticeTone::Warning);
        }
        NoticeLook operator()(const Error& error) const {
            return look_of(error.text, alert_icon, NoticeTone::Error);
        }
    };
    return std::visit(Visit{space}, notice);
}

}  // namespace

std::optional<NoticeLook> space_notice(const std::optional<SpaceNotice>& stored,
                                       const LoadedSpace& space, SpaceTab tab) {
    if (stored) {
        return stored_look(*stored, space);
    }
    if (tab != SpaceTab::People || space.viewer_role != vault::SpaceRole::Member) {
        return std::nullopt;
    }
    const auto own = std::ranges::find_if(space.members, &SpaceMember::is_self);
    if (own == space.members.end()) {
        return std::nullopt;
    }
    // This point is reached with viewer_role at Member, so an Admin entry here means that the list
    // already names the viewer as admin while the page still treats them as a plain member.
    if (own->role == vault::SpaceRole::Admin && own->needs_space_key) {
        return look_of(i18n::translate("spaceWindow.joinedAdminWaiting"), info_icon,
                       NoticeTone::Info);
    }
    if (!space.confirm_members || own->confirmed) {
        return std::nullopt;
    }
    auto look = look_of(i18n::translate("spaceWindow.compareCode"), info_icon, NoticeTone::Info);
    // The first other manager in list order is the one to compare with. Without one the text is
    // shown with no link, and code_member keeps its default.
    const auto manager = std::ranges::find_if(space.members, [](const SpaceMember& member) {
        return !member.is_self && manages(member.role);
    });
    if (manager != space.members.end()) {
        look.link = NoticeLink::SeeCode;
        look.code_member = manager->user_id;
        look.code_member_name = display_name(*manager);
    }
    return look;
}

}  // namespace vorlamen::settings::space
