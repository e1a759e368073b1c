/*
 * Builds the translated title and text of the trash confirmation from its prompt.
 */
#include "command/trash_move/trash_prompt_text.h"

#include <string>

#include "base/i18n/translate.h"

namespace vorlamen::command {

TrashPromptText trash_prompt_text(const TrashPrompt& prompt) {
    // The item's title is used for exactly one id. Any other count takes the plural texts, so two
    // ids put "2" in the heading and name no item.
    if (prompt.ids.size() == 1) {
        const std::string title = prompt.title.toStdString();
        return {
            QString::fromStdString(i18n::translate("item.deleteTitle")),
            QString::fromStdString(i18n::translate("item.deleteDescription", {{"title", title}}))};
    }
    const std::string count = std::to_string(prompt.ids.size());
    return {QString::fromStdString(i18n::translate("command.trashManyTitle", {{"count", count}})),
            QString::fromStdString(i18n::translate("command.trashManyDescription"))};
}

}  // namespace vorlamen::command
