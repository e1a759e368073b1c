#pragma once

// The typing rules on a line edit: what the view does with a user's edit of a field input.

#include <QLineEdit>

#include <optional>
#include <string>
#include <string_view>

#include "vault/draft/draft.h"

namespace vorlamen::command::form {

// Reshapes the user's edit of `input` (the input of `field`) by `typed_replacement`: a differing
// replacement is written back as the form's own write (`setText`, which raises no `textEdited`),
// with the caret of the cardholder name converted between the edit's UTF-16 units and the rule's
// UTF-8 bytes. The new phone region, when a "+" number gives one.
[[nodiscard]] std::optional<std::string> reshape_typed_input(QLineEdit& input, vault::FieldId field,
                                                             std::string_view phone_region,
                                                             std::string_view card_number);

}  // namespace vorlamen::command::form
