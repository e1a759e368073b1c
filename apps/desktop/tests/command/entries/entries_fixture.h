/*
 * Gives the entry tests a growing list of plain entries and one call that turns it into the rows a
 * user would see. Tests add entries, rebuild with a search text, then read the result directly or
 * flattened to strings. The input keeps its filters between rebuilds, so a test sets those once
 * and they stay in force.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/i18n/translate.h"
#include "command/entries/sections.h"
#include "command/entries/testing/plain_entries.h"

namespace vorlamen::command::testing {

// A list of plain entries and a rebuild over it in the current locale.
class EntriesTest : public ::testing::Test {
  protected:
    void TearDown() override { i18n::set_current_locale("en"); }

    // The reference points into a vector, so the next `add` may invalidate it; finish with one
    // entry before adding another.
    PlainEntry& add(std::string title, std::uint8_t kind = 0) {
        return plain_.emplace_back(plain_entry(std::move(title), kind));
    }
    std::shared_ptr<const EntryList> list() { return entry_list_of(plain_); }

    void rebuild(std::string_view text) {
        labels_ = ListLabels::for_current_locale();
        input_.list = list();
        input_.search_text = text;
        // A pointer to the member, which therefore has to live as long as `input_`.
        input_.labels = &labels_;
        rebuild_list(input_, result_);
    }

    // Each section as its title's text and its rows (entry titles, or "+N" for quick action N).
    std::vector<std::pair<std::string, std::vector<std::string>>> shown() const {
        std::vector<std::pair<std::string, std::vector<std::string>>> sections;
        for (const ListSection& section : result_.sections) {
            auto& [title, rows] =
                sections.emplace_back(section.title.text(), std::vector<std::string>{});
            for (const ListRow& row : result_.section_rows(section)) {
                rows.push_back(row.quick_action ? "+" + std::to_string(static_cast<int>(row.action))
                                                : std::string((*result_.list)[row.entry].title));
            }
        }
        return sections;
    }

    std::vector<PlainEntry> plain_;
    ListLabels labels_;
    RebuildInput input_;
    RebuildResult result_;
};

using Shown = std::vector<std::pair<std::string, std::vector<std::string>>>;

}  // namespace vorlamen::command::testing
