/*
 * Picks the line under a switch's row, a failure before a hint.
 */
#include "settings/core/menu_keys.h"

#include <utility>

#include "base/i18n/translate.h"

namespace vorlamen::settings {

RowHint switch_hint(std::optional<SwitchSetting> failed, SwitchSetting row,
                    std::optional<std::string> hint) {
    // An empty `failed` equals no row, so the hint is kept.
    if (failed == row) {
        return {RowHint::Kind::Failure, i18n::translate("settingsWindow.switchFailed")};
    }
    if (!hint) {
        return {};
    }
    return {RowHint::Kind::Hint, std::move(*hint)};
}

}  // namespace vorlamen::settings
