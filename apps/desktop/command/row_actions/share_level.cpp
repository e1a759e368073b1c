/*
 * Turns a share level into its translated name; view and a value outside the three cases both end
 * at the last return, so the caller always gets a text.
 */
#include "command/row_actions/share_level.h"

#include "base/i18n/translate.h"

namespace vorlamen::command {

std::string share_level_name(vault::ItemPermission level) {
    switch (level) {
        case vault::ItemPermission::Edit:
            return i18n::translate("details.shareLevels.edit");
        case vault::ItemPermission::Manage:
            return i18n::translate("details.shareLevels.manage");
        case vault::ItemPermission::View:
            break;
    }
    return i18n::translate("details.shareLevels.view");
}

}  // namespace vorlamen::command
