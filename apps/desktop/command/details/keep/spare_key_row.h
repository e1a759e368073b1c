#pragma once

// One choice among the spare keys handed to a person: a checkbox with the key's name and, under
// it, a one-line hint of what the key is for.

#include <QString>
#include <QWidget>

#include <functional>

#include "account/keepers/account_code_items.h"
#include "framework/app_globals.h"

namespace vorlamen::command::details {

// The row of `kind` with element id `id` (the checkbox's), ticked or not. A click reports the
// kind and the opposite of `checked` to `click`.
[[nodiscard]] QWidget* spare_key_row(const framework::AppGlobals& globals, const QString& id,
                                     account::keepers::CodeKind kind, bool checked,
                                     const QString& label, const QString& hint,
                                     std::function<void(account::keepers::CodeKind, bool)> click,
                                     QWidget* parent);

}  // namespace vorlamen::command::details
