/*
 * Lets list handlers run in tests: rebuilding and the code link calls work on the real window
 * record and app context, while most other requests leave a count or a value for the test to read.
 * The window and the context are held by reference and must outlive the host.
 */
#pragma once

#include <QString>

#include "base/globals/code_links.h"
#include "command/list/list_selection.h"
#include "command/testing/recording_callouts.h"
#include "framework/app_context.h"

namespace vorlamen::command::testing {

// The window around a record, without a window: it rebuilds through the record's own rebuild
// and counts what the handlers asked.
struct FakeListHost final : ListHost {
    FakeListHost(CommandWindow& window, framework::AppContext& context)
        : window_(window), context_(context) {}
    void rebuild_list() override {
        // The entries are refreshed before the layout, which would otherwise work on the old rows.
        window_.refresh_entries(context_);
        lay_out_list(window_, 16.0, false);
        ++rebuilds;
    }
    void redraw() override { ++redraws; }
    void show_search_text() override { shown_text = window_.search_text; }
    void focus_search() override { ++focuses; }
    bool close_side_panel() override {
        // With no panel open nothing happens; otherwise `focuses` goes up too, because closing
        // hands the focus to the search.
        if (!side_panel_open) {
            return false;
        }
        side_panel_open = false;
        focus_search();
        return true;
    }
    void hide_window() override { ++hides; }
    void confirm_trash(const std::vector<vault::ItemId>& ids) override {
        trash_confirmed = ids.size();
    }
    bool code_link_waiting() const override {
        const auto* waiting = context_.globals().find<code_links::Waiting>();
        // A missing global and an empty list both mean that nothing waits, so dropping the links
        // can store an empty value.
        return waiting != nullptr && !waiting->links.empty();
    }
    void drop_code_links() override { context_.globals().set(code_links::Waiting{}); }
    double window_viewport() const override { return 540.0; }
    ListCallouts& callouts() override { return recorded; }

    CommandWindow& window_;
    framework::AppContext& context_;
    RecordingCallouts recorded;
    int rebuilds = 0;
    int redraws = 0;
    int focuses = 0;
    int hides = 0;
    bool side_panel_open = false;
    std::size_t trash_confirmed = 0;
    QString shown_text;
};

}  // namespace vorlamen::command::testing
