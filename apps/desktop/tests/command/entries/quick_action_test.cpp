/*
 * Checks the label of each listed quick action in Portuguese and English, and that the English
 * labels all differ.
 */
#include <gtest/gtest.h>

#include <set>

#include "base/i18n/translate.h"
#include "command/entries/labels.h"

namespace vorlamen::command {
namespace {

TEST(QuickActionLabel, EachKindHasItsOwnLabelInBothLanguages) {
    struct Row {
        QuickAction action;
        const char* english;
        const char* portuguese;
    };
    const Row rows[] = {
        {QuickAction::NewItem, "New item", "Novo item"},
        {QuickAction::Generator, "Generate password", "Gerar senha"},
        {QuickAction::Security, "Security", "Segurança"},
        {QuickAction::NewLoginWithCode, "New login with this code", "Novo login com este código"},
    };
    std::set<std::string> seen;
    // English comes second in each round, so the set collects English labels and the test ends
    // with that locale in force.
    for (const Row& row : rows) {
        i18n::set_current_locale("pt-BR");
        EXPECT_EQ(quick_action_label(row.action), row.portuguese);
        i18n::set_current_locale("en");
        EXPECT_EQ(quick_action_label(row.action), row.english);
        seen.insert(quick_action_label(row.action));
    }
    EXPECT_EQ(seen.size(), 4u);
}

}  // namespace
}  // namespace vorlamen::command
