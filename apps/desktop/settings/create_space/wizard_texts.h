#pragma once

// Every text the create-space wizard shows for a state, translated. The view only lays them
// out, so what a person reads is checked without a display.

#include <optional>
#include <string>

#include "settings/create_space/create_space_state.h"

namespace vorlamen::settings::create_space {

struct Notice {
    std::string text;
    bool error = false;
    friend bool operator==(const Notice&, const Notice&) = default;
};

struct WizardTexts {
    std::string counter;  // "Step 2 of 3"
    std::string title;
    std::string description;
    std::string name_placeholder;
    std::string name_error;  // empty unless the name is required
    std::string preview_subject;
    std::string preview_text;
    Notice people_notice;
    std::string failed;  // empty unless the last creation failed
    std::string back;
    std::string next;
};

[[nodiscard]] WizardTexts wizard_texts(const CreateSpaceState& state);

}  // namespace vorlamen::settings::create_space
