/*
 * Derives the wizard's texts from its state alone, without widgets or stored results, so equal
 * states in one language give equal texts. The step picks the title and description, the kind of
 * space picks the family wording, and the creation phase decides the failure line and can take
 * over the label of the Next button. Two helpers settle the cases where several messages compete:
 * the notice under the people field and that label.
 */
#include "settings/create_space/wizard_texts.h"

#include "base/i18n/translate.h"
#include "vault/base/unicode.h"

namespace vorlamen::settings::create_space {
namespace {

const std::string limit_text = std::to_string(family_people);

// The first match wins, from what must be corrected to plain help: an invalid address, the own
// address, a full family, an empty list, then the count. The flag is true for the first three,
// which are errors.
Notice people_notice(const CreateSpaceState& state) {
    if (const std::string* invalid = state.chips.first_invalid()) {
        return {i18n::translate("spaceWindow.checkEmail", {{"email", *invalid}}), true};
    }
    if (state.chips.note == space::InviteNote::OwnEmail) {
        return {i18n::translate("spaceWindow.alreadyOwner"), true};
    }
    const bool family = state.kind == SpaceKind::Family;
    if (family && state.family_full) {
        return {i18n::translate("createSpace.familyFull", {{"limit", limit_text}}), true};
    }
    if (state.chips.empty()) {
        return {i18n::translate("createSpace.peopleHelp"), false};
    }
    // One above the chips, for the person creating the space, so two chips read as 3. An invalid
    // chip has already returned above and is not counted here.
    const std::string count = std::to_string(state.chips.size() + 1);
    if (family) {
        return {i18n::translate("createSpace.familyPeopleCount",
                                {{"count", count}, {"limit", limit_text}}),
                false};
    }
    return {i18n::translate("createSpace.peopleCount", {{"count", count}}), false};
}

// A running phase goes before the step. A failed phase matches neither check, so the button falls
// back to its ordinary label and can offer the creation again.
std::string next_label(const CreateSpaceState& state) {
    if (std::holds_alternative<Creating>(state.phase)) {
        return i18n::translate("createSpace.creating");
    }
    if (const auto* sending = std::get_if<Sending>(&state.phase)) {
        // A single invitation gets a sentence without numbers; with more, the label shows
        // progress, such as 2 and 5 while `current` is 2 of 5.
        if (sending->total == 1) {
            return i18n::translate("createSpace.sendingOne");
        }
        const std::string sent = std::to_string(sending->current);
        const std::string total = std::to_string(sending->total);
        return i18n::translate("createSpace.sendingMany", {{"sent", sent}, {"total", total}});
    }
    if (state.step != CreateStep::People) {
        return i18n::translate("createSpace.continue");
    }
    // Counts the addresses that would be invited, not the chips: two valid and one invalid give 2.
    const std::size_t n = emails_from_chips(state.chips).size();
    if (n == 0) {
        return i18n::translate("createSpace.create");
    }
    if (n == 1) {
        return i18n::translate("createSpace.createOne");
    }
    const std::string count = std::to_string(n);
    return i18n::translate("createSpace.createMany", {{"count", count}});
}

}  // namespace

WizardTexts wizard_texts(const CreateSpaceState& state) {
    WizardTexts texts;
    // The enumerator's value plus one, which holds while the steps are numbered from zero in
    // wizard order. Reordering them changes the counter.
    const std::string step = std::to_string(static_cast<int>(state.step) + 1);
    const std::string total = std::to_string(wizard_steps);
    texts.counter = i18n::translate("createSpace.step", {{"step", step}, {"total", total}});
    switch (state.step) {
        case CreateStep::Purpose:
            texts.title = i18n::translate("createSpace.purposeTitle");
            texts.description = i18n::translate("createSpace.purposeBody");
            break;
        case CreateStep::Name:
            texts.title = i18n::translate("createSpace.nameTitle");
            texts.description = i18n::translate("createSpace.nameBody");
            break;
        case CreateStep::People:
            texts.title = i18n::translate("createSpace.peopleTitle");
            texts.description =
                state.kind == SpaceKind::Family
                    ? i18n::translate("createSpace.familyPeopleBody", {{"limit", limit_text}})
                    : i18n::translate("createSpace.peopleBody");
            break;
    }
    texts.name_placeholder = state.kind == SpaceKind::Family
                                 ? i18n::translate("createSpace.familyNamePlaceholder")
                                 : i18n::translate("createSpace.namePlaceholder");
    if (state.name_required) {
        texts.name_error = i18n::translate("createSpace.nameRequired");
    }
    const std::string_view trimmed = vault::trim(state.name);
    const std::string space =
        trimmed.empty() ? i18n::translate("createSpace.yourSpace") : std::string(trimmed);
    texts.preview_subject = i18n::translate("createSpace.previewSubject", {{"space", space}});
    texts.preview_text =
        i18n::translate("createSpace.previewText", {{"email", state.own_email}, {"space", space}});
    texts.people_notice = people_notice(state);
    if (std::holds_alternative<Failed>(state.phase)) {
        texts.failed = i18n::translate("createSpace.failed");
    }
    // The first step has no step before it, so its back button reads as cancel.
    texts.back = state.step == CreateStep::Purpose ? i18n::translate("settingsWindow.cancel")
                                                   : i18n::translate("createSpace.back");
    texts.next = next_label(state);
    return texts;
}

}  // namespace vorlamen::settings::create_space
