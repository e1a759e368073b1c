// The command window's scope menu with 50 spaces, offscreen: opening it on the menu layer beside
// constructing its 57 rows as menu items in a bare widget (target within 1.3x), and moving its
// highlight beside opening it (target at most 0.05x).

#include <benchmark/benchmark.h>

#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/actions/bindings.h"
#include "bench_check.h"
#include "bench_offscreen.h"
#include "command/command_window.h"
#include "command/menus/command_menu_layer.h"
#include "design/menu.h"
#include "paired_timing.h"

namespace vorlamen::bench {
namespace {

// The fixtures dereference this without a check, so it must be set before a benchmark body runs;
// main passes it to the runner for that.
framework::AppContext* context = nullptr;

// With 50 spaces the row count below is 4 + 50 + 3 = 57. Separators are not part of it, which is
// why shown_rows skips them.
constexpr std::size_t space_count = 50;
// All, mine, shared with me, shared by me, the spaces, a new space, archived and trash.
constexpr std::size_t scope_rows = 4 + space_count + 3;

std::vector<command::SpaceRef> spaces() {
    std::vector<command::SpaceRef> out;
    for (std::size_t i = 0; i < space_count; ++i) {
        command::SpaceRef space;
        space.name = "Space " + std::to_string(i);
        // The first byte runs from 1 to 50, so the ids are distinct and none is all zero.
        space.id[0] = static_cast<std::uint8_t>(i + 1);
        out.push_back(std::move(space));
    }
    return out;
}

// The command window's record with its spaces and the layer over a bare parent.
struct MenuFixture {
    MenuFixture() {
        // A static local, so the bindings are installed once per process however many fixtures are
        // made; later fixtures reuse the result.
        static const bool installed = context->keymap().install(default_key_bindings()).has_value();
        if (!installed) {
            fail("keymap", "the bindings do not install");
        }
        window.spaces = spaces();
        parent.resize(800, 540);
        layer = new command::CommandMenuLayer(*context, window, {}, &parent);
    }
    void open() {
        window.open_menu = command::CommandMenuKind::Scope;
        // Clearing the highlight makes each opening start from the same state, whatever row was
        // highlighted before.
        window.menu_highlight.reset();
        layer->refresh();
    }
    void close() {
        window.open_menu.reset();
        window.menu_highlight.reset();
        layer->refresh();
    }
    std::size_t shown_rows() const {
        // The cast is unchecked and holds only while the layer's box is a MenuView. A closed menu
        // has no box and counts as 0 rows, which fails the caller's comparison.
        const auto* box = static_cast<const design::menu::MenuView*>(layer->box());
        if (box == nullptr) {
            return 0;
        }
        std::size_t items = 0;
        for (const design::menu::MenuEntry& entry : box->menu().entries) {
            items += std::holds_alternative<design::menu::MenuItem>(entry) ? 1 : 0;
        }
        return items;
    }

    // Declared before `parent`, so it is destroyed after it; the layer was given references to
    // both.
    command::CommandWindow window;
    QWidget parent;
    command::CommandMenuLayer* layer = nullptr;
};

// The same rows as plain menu items, each with a click action.
design::menu::Menu bare_menu() {
    design::menu::Menu menu;
    menu.id = QStringLiteral("bare");
    const auto item = [&menu](const QString& label) {
        design::menu::MenuItem row;
        row.label = label;
        // Each row allocates its own action, and that cost counts in the baseline because the menu
        // is built inside the timed call.
        row.action = std::make_shared<std::function<void()>>([] {});
        menu.entries.emplace_back(std::move(row));
    };
    for (const char* scope : {"All spaces", "Mine", "Shared with me", "Shared by me"}) {
        item(QString::fromUtf8(scope));
    }
    for (const command::SpaceRef& space : spaces()) {
        item(QString::fromStdString(space.name));
    }
    item(QStringLiteral("New space…"));
    menu.entries.emplace_back(design::menu::Separator{});
    item(QStringLiteral("Archived"));
    item(QStringLiteral("Trash"));
    return menu;
}

void BM_OpenScopeMenu(benchmark::State& state) {
    MenuFixture fixture;
    QWidget bare;
    bare.resize(800, 540);
    PairedTiming timing;
    for (auto _ : state) {
        timing.measured([&] { fixture.open(); });
        if (fixture.shown_rows() != scope_rows) {
            fail("open", "the scope menu lacks rows");
        }
        fixture.close();
        design::menu::MenuView* view = nullptr;
        // The timing covers building the menu's data, constructing the view and sizing it.
        timing.baseline([&] {
            view = new design::menu::MenuView(context->globals(), bare_menu(), &bare);
            view->adjustSize();
        });
        // Deleted outside the timing; otherwise one more child would pile up on `bare` with each
        // iteration.
        delete view;
        timing.next(state);
    }
    timing.report(state, "open", "bare_items");
}
BENCHMARK(BM_OpenScopeMenu)->UseManualTime()->Iterations(iterations(200));

void BM_ScopeHighlightMove(benchmark::State& state) {
    MenuFixture fixture;
    PairedTiming timing;
    std::size_t row = 0;
    for (auto _ : state) {
        // The menu must be closed first, or the timed open() below would refresh a menu that is
        // already open.
        fixture.close();
        timing.baseline([&] { fixture.open(); });
        timing.measured([&] {
            // Steps through rows 1 to 56 and then wraps to 0. Since open() clears the highlight,
            // each timed move goes from no highlight to `row`.
            row = (row + 1) % scope_rows;
            fixture.window.menu_highlight = row;
            fixture.layer->refresh();
        });
        const auto* box = static_cast<const design::menu::MenuView*>(fixture.layer->box());
        // Checked outside the timing, so a refresh that ignores the new highlight fails instead of
        // counting as a fast move.
        if (box == nullptr || box->menu().selected != row) {
            fail("move", "the highlight did not move");
        }
        timing.next(state);
    }
    timing.report(state, "move", "open");
}
BENCHMARK(BM_ScopeHighlightMove)->UseManualTime()->Iterations(iterations(200));

}  // namespace
}  // namespace vorlamen::bench

int main(int argc, char** argv) {
    return vorlamen::bench::run_offscreen_benchmarks(argc, argv, vorlamen::bench::context);
}
