#pragma once

#include <QHBoxLayout>
#include <QString>
#include <QWidget>

#include <optional>

#include "design/kit/text_input.h"
#include "framework/app_globals.h"

namespace vorlamen::design::field {

// The element id of the toggle of `input`: "<id>-reveal" for a named id, else the pair
// ("reveal-password", the input's entity id).
[[nodiscard]] QString reveal_toggle_id(const kit::TextInput& input,
                                       const std::optional<QString>& id);

// The show / hide button of a masked input, or null while the input is empty. A click flips
// the input between masked and shown; its tooltip says what a click does ("Show password" /
// "Hide password" in the current locale).
[[nodiscard]] QWidget* reveal_toggle(const framework::AppGlobals& globals, kit::TextInput* input,
                                     const std::optional<QString>& id = std::nullopt);

// Puts `made` (or nothing) at the end of `row` in place of `old`, which is deleted later. A
// toggle that had the keyboard focus hands it to the one made in its place, so flipping the
// mask from the keyboard leaves the focus on the toggle. Returns `made`.
QWidget* replace_reveal_toggle(QHBoxLayout& row, QWidget* old, QWidget* made);

}  // namespace vorlamen::design::field
