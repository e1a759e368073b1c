// One paint of the security review's rows in the 800 x 540 window (offscreen), with 100 and with
// 10,000 alerts, timed in turns beside QPainter drawing the same visible rectangles, item tiles
// (a rounded rectangle and the kind's glyph) and texts into an image of the same size (target:
// within 1.5x at both sizes alike: only the visible band is painted).
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench_offscreen.h"
#include "command/entries/testing/plain_entries.h"
#include "command/security_list/security_list_view.h"
#include "design/icon_pixmap.h"
#include "design/kind_icon.h"
#include "paired_timing.h"

namespace {

using namespace vorlamen;
using namespace vorlamen::command::security_list;

// The benchmark makes matching list entries and alerts, feeds the alerts to a real
// SecurityListView through MadeRunner, and shows the view once so that its rows are laid out. The
// timed sides then render the rows' viewport into one image and redraw the same item rectangles by
// hand into another. The hand-drawn side reads its geometry and texts from the view's own model,
// so the view must stay unchanged while the timing runs. main passes context to the runner, and it
// must be set before the benchmark body dereferences it.
framework::AppContext* context = nullptr;

// Hands back a made pass at once, in place of the vault's.
class MadeRunner final : public ReviewRunner {
  public:
    explicit MadeRunner(ReviewPass pass) : pass_(std::move(pass)) {}
    // Ignores the job it is given and calls done before returning, so the result has arrived by
    // the time the caller gets its empty task. It passes the stored member without moving from it,
    // so a repeated pass delivers the same alerts.
    framework::ForegroundTask run_pass(QObject*, std::move_only_function<ReviewPass()>,
                                       std::move_only_function<void(ReviewPass)> done) override {
        done(pass_);
        return {};
    }
    // Drops both callbacks: a change asked for through this runner never runs and never reports a
    // result.
    framework::ForegroundTask run_change(QObject*, std::move_only_function<ChangeResult()>,
                                         std::move_only_function<void(ChangeResult)>) override {
        return {};
    }

  private:
    ReviewPass pass_;
};

void BM_PaintRows(benchmark::State& state) {
    const auto count = std::size_t(state.range(0));
    std::vector<command::testing::PlainEntry> plain;
    ReviewPass pass;
    for (std::size_t i = 0; i < count; ++i) {
        command::testing::PlainEntry entry =
            command::testing::plain_entry("Site " + std::to_string(i), 0);
        SecurityEntry alert;
        alert.kind = FindingKind(i % 3);
        // The alert carries its list entry's id, which ties it to that entry's label. It is read
        // before the entry is moved into plain below.
        alert.item_id = entry.fields.id;
        // Cycles through 1 to 4, so the side texts vary from row to row; i = 7 gives 1 + 3 = 4.
        alert.reuse_count = 1 + i % 4;
        alert.breach_count = std::uint32_t(i * 997);
        pass.entries.push_back(alert);
        plain.push_back(std::move(entry));
    }
    // Declared before the view, so it is destroyed after it.
    MadeRunner runner(std::move(pass));
    SecurityListView view(*context, runner, [](const SecurityListEvent&) {});
    view.resize(800, 540);
    view.controller().set_list_entries(command::testing::entry_list_of(plain));
    QWidget* viewport = view.rows()->viewport();
    view.show();
    // Sized after show(), once the viewport has its laid-out size.
    QImage image(viewport->size(), QImage::Format_ARGB32_Premultiplied);
    QImage reference(viewport->size(), QImage::Format_ARGB32_Premultiplied);
    // The same visible parts as plain rectangles and texts.
    const std::vector<ReviewItemRect> items = view.rows()->items();
    const ReviewModel& model = view.controller().model();
    bench::time_in_turns(
        state, "paint",
        [&] {
            // Both sides clear their image first, so each frame starts from the same pixels and
            // the clearing costs both alike.
            image.fill(Qt::transparent);
            viewport->render(&image);
        },
        "qpainter",
        [&] {
            reference.fill(Qt::transparent);
            QPainter painter(&reference);
            QFont font(QStringLiteral("Rubik"));
            font.setPixelSize(16);
            painter.setFont(font);
            for (const ReviewItemRect& item : items) {
                // Relies on the items running from top to bottom: the first one below the image
                // ends the loop, so 10,000 alerts cost this side no more drawing than the visible
                // ones.
                if (item.top > reference.height()) {
                    break;
                }
                const QRectF box(0, item.top, reference.width(), item.height);
                if (item.kind == ReviewItemRect::Kind::Caption) {
                    painter.drawText(box, Qt::AlignLeft | Qt::AlignBottom,
                                     QStringLiteral("REUSED PASSWORDS"));
                    // A caption has no tile or side text, and its index is not used to look up a
                    // row.
                    continue;
                }
                const ReviewRow& row = model.rows()[item.index];
                painter.fillRect(box, QColor(40, 40, 40));
                // Centred on the row: with a centre at y = 100 the tile spans 86 to 114. The
                // 22-pixel glyph drawn at an offset of 3 leaves 3 pixels on each side.
                const QRectF tile(12, box.center().y() - 14, 28, 28);
                painter.setPen(Qt::NoPen);
                painter.setBrush(QColor(255, 110, 90));
                painter.drawRoundedRect(tile, 8, 8);
                painter.drawPixmap(
                    tile.topLeft() + QPointF(3, 3),
                    design::image_pixmap(design::kind_icon::kind_asset(vault::ContentKind::Login),
                                         QSize(22, 22), 1.0));
                // The tile was drawn with no pen, and text needs one to show.
                painter.setPen(Qt::white);
                painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter,
                                 QString::fromUtf8(model.entry_label(row.entry).data(),
                                                   qsizetype(model.entry_label(row.entry).size())));
                painter.drawText(
                    box, Qt::AlignRight | Qt::AlignVCenter,
                    QString::fromStdString(side_text(model.entries()[row.entry], row.kind)));
            }
        });
}
BENCHMARK(BM_PaintRows)->Arg(100)->Arg(10'000)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::run_offscreen_benchmarks(argc, argv, context);
}
