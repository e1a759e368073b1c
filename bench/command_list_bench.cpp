// The command window's list on the offscreen platform, 800 x 540 at 16 px to the rem, 100,000
// entries of the mix in the Mine scope, each timed in turns beside a QListView over a model of
// 100,000 fixed 24-character rows of 776 x 44 (uniform sizes):
// - PaintBand: one render of the viewport at offset 2,200,000 with the band warm (<= 3x);
// - ScrollStep: one wheel step (3 rows, 132 px) and a render (<= 3x; frame time reported);
// - TickWithCodes: every band row's code expired: the upkeep and the repaint of what it
//   invalidated (the code buttons), beside a full render of the baseline (<= 2x; reads per tick
//   reported);
// - SelectNext at row 50,000 with the scroll to the selection, beside setCurrentIndex and
//   scrollTo (<= 1x).
#include <benchmark/benchmark.h>

#include <QAbstractListModel>
#include <QImage>
#include <QListView>
#include <QScrollBar>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench_offscreen.h"
#include "command/list/list_selection.h"
#include "command/list/list_view.h"
#include "command/list/row_codes.h"
#include "command/testing/recording_callouts.h"
#include "command_entries_mix.h"
#include "paired_timing.h"

namespace {

using namespace vorlamen;
using namespace std::chrono_literals;

framework::AppContext* context = nullptr;

constexpr int list_width = 800;
constexpr int list_height = 540;
constexpr std::size_t entry_count = 100'000;

// The window around the list, without a window.
struct BenchHost final : command::ListHost {
    BenchHost(command::CommandWindow& window, framework::AppContext& app)
        : window_(window), app_(app) {}
    void rebuild_list() override {
        window_.refresh_entries(app_);
        command::lay_out_list(window_, 16.0, false);
    }
    void redraw() override {}
    void show_search_text() override {}
    void focus_search() override {}
    void hide_window() override {}
    void confirm_trash(const std::vector<vault::ItemId>&) override {}
    bool code_link_waiting() const override { return false; }
    void drop_code_links() override {}
    double window_viewport() const override { return list_height; }
    command::ListCallouts& callouts() override { return callouts_; }

    command::CommandWindow& window_;
    framework::AppContext& app_;
    command::testing::RecordingCallouts callouts_;
};

// The list of `entries` in the Mine scope, shown at 800 x 540.
struct ListFixture {
    explicit ListFixture(std::shared_ptr<const command::EntryList> entries) {
        window.entries = std::move(entries);
        window.scope = command::ListScope::Mine;
        host.rebuild_list();
        view = std::make_unique<command::CommandListView>(context->globals(), window, host);
        view->set_clocks([this] { return now; }, [] { return std::int64_t{1'750'000'000'000}; });
        view->resize(list_width, list_height);
        view->show();
        view->refresh();
    }
    void scroll_to(double offset) { view->verticalScrollBar()->setValue(int(offset)); }
    void render(QImage& image) {
        image.fill(Qt::transparent);
        view->viewport()->render(&image);
    }

    command::CommandWindow window;
    BenchHost host{window, *context};
    command::Instant now = framework::Scheduler::Clock::now();
    std::unique_ptr<command::CommandListView> view;
};

class FixedRows final : public QAbstractListModel {
  public:
    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : int(entry_count);
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid()) {
            return {};
        }
        if (role == Qt::DisplayRole) {
            return text_;
        }
        if (role == Qt::SizeHintRole) {
            return QSize(776, 44);
        }
        return {};
    }

  private:
    QString text_ = QStringLiteral("A fixed row of the list.");  // 24 characters
};

// The baseline: a QListView over 100,000 uniform rows.
struct Baseline {
    Baseline() {
        view.setModel(&model);
        view.setUniformItemSizes(true);
        view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        view.resize(list_width, list_height);
        view.show();
    }
    void render(QImage& image) {
        image.fill(Qt::transparent);
        view.viewport()->render(&image);
    }
    FixedRows model;
    QListView view;
};

QImage viewport_image() {
    return QImage(list_width, list_height, QImage::Format_ARGB32);
}

void BM_PaintBand(benchmark::State& state) {
    ListFixture list(bench::entries_mix_list(entry_count));
    Baseline baseline;
    list.scroll_to(2'200'000);
    baseline.view.verticalScrollBar()->setValue(2'200'000);
    QImage ours = viewport_image();
    QImage theirs = viewport_image();
    list.render(ours);  // the band warm
    bench::time_in_turns(
        state, "list", [&] { list.render(ours); }, "qlistview", [&] { baseline.render(theirs); });
}
BENCHMARK(BM_PaintBand)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_ScrollStep(benchmark::State& state) {
    ListFixture list(bench::entries_mix_list(entry_count));
    Baseline baseline;
    QImage ours = viewport_image();
    QImage theirs = viewport_image();
    constexpr int step = 132;
    constexpr int start = 1'000'000;
    constexpr int end = 2'000'000;
    int offset = start;
    int their_offset = start;
    list.scroll_to(offset);
    baseline.view.verticalScrollBar()->setValue(their_offset);
    bench::time_in_turns(
        state, "list",
        [&] {
            offset = offset + step > end ? start : offset + step;
            list.scroll_to(offset);
            list.render(ours);
        },
        "qlistview",
        [&] {
            their_offset = their_offset + step > end ? start : their_offset + step;
            baseline.view.verticalScrollBar()->setValue(their_offset);
            baseline.render(theirs);
        });
}
BENCHMARK(BM_ScrollStep)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Every entry holds a code, so every band row shows one.
std::shared_ptr<const command::EntryList> coded_entries() {
    std::vector<command::testing::PlainEntry> plain;
    plain.reserve(entry_count);
    for (std::size_t i = 0; i < entry_count; ++i) {
        command::testing::PlainEntry entry =
            command::testing::plain_entry("login " + std::to_string(i));
        entry.detail = "user" + std::to_string(i) + "@example.com";
        entry.fields.time_based_code = true;
        plain.push_back(std::move(entry));
    }
    return command::testing::entry_list_of(plain, true);
}

void BM_TickWithCodes(benchmark::State& state) {
    ListFixture list(coded_entries());
    Baseline baseline;
    list.scroll_to(2'200'000);
    QImage ours = viewport_image();
    QImage theirs = viewport_image();
    list.render(ours);
    std::uint64_t reads = 0;
    std::uint64_t ticks = 0;
    // An instant source whose codes have one second of two left: every tick reads each band row
    // again, and each ring shows its live arc beside the track.
    const command::ReadCurrentCode read = [&reads](const vault::ItemId&) {
        ++reads;
        return std::optional<command::CurrentCode>(
            command::CurrentCode{vault::SecretString("123456"), 1, 2});
    };
    bench::time_in_turns(
        state, "tick",
        [&] {
            list.now += 1s;
            command::renew_row_codes(list.window, list.view->band_code_entries(), list.now, read);
            // What the tick invalidates: the band's code buttons.
            const QRegion rows = list.view->code_rows_region();
            list.view->viewport()->render(&ours, rows.boundingRect().topLeft(), rows);
            ++ticks;
        },
        "qlistview", [&] { baseline.render(theirs); });
    state.counters["reads_per_tick"] = ticks == 0 ? 0.0 : double(reads) / double(ticks);
}
BENCHMARK(BM_TickWithCodes)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_SelectNext(benchmark::State& state) {
    ListFixture list(bench::entries_mix_list(entry_count));
    Baseline baseline;
    constexpr std::size_t start = 50'000;
    list.window.selected_index = start;
    command::scroll_to_selected(list.window, list.host);
    int their_row = int(start);
    bench::time_in_turns(
        state, "list",
        [&] {
            if (list.window.selected_index > start + 1'000) {
                list.window.selected_index = start;
            }
            command::move_selection(list.window, list.host, +1);
            list.view->refresh();
        },
        "qlistview",
        [&] {
            their_row = their_row > int(start) + 1'000 ? int(start) : their_row + 1;
            const QModelIndex index = baseline.model.index(their_row);
            baseline.view.setCurrentIndex(index);
            baseline.view.scrollTo(index);
        });
}
BENCHMARK(BM_SelectNext)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::run_offscreen_benchmarks(argc, argv, context);
}
