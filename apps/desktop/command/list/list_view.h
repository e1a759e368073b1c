#pragma once

// The command window's list on screen: a scroll area that paints the home-notices slot, the
// nothing-shared block, the section headers and the rows of the visible band, the first-pull
// skeleton and the empty states from the window's record and its `ListLayout`. Rows are built
// (their icons decoded) only for the band, the viewport and eight rows either side, and painted
// only where they meet the viewport; rows take no focus, only pointer clicks.

#include <QAbstractScrollArea>
#include <QImage>

#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "command/command_window.h"
#include "command/list/list_row.h"
#include "command/list/list_selection.h"
#include "design/notice_bar.h"
#include "framework/app_globals.h"

namespace vorlamen::command {

// The bar of the n-th home notice (element id "home-notice" n): its message and icon in the
// kit's info colour, no actions.
[[nodiscard]] design::NoticeBar home_notice_bar(const framework::AppGlobals& globals,
                                                const Notice& notice, std::size_t n);

class CommandListView final : public QAbstractScrollArea {
    Q_OBJECT

  public:
    CommandListView(const framework::AppGlobals& globals, CommandWindow& record, ListHost& host,
                    QWidget* parent = nullptr);

    // The clocks rows read: steady for the codes, wall (ms since 1970) for the trash.
    void set_clocks(std::function<Instant()> steady, std::function<std::int64_t()> wall);
    void set_quick_keys(std::vector<QString> new_item, std::vector<QString> generator);
    void set_translucent(bool translucent);
    void set_rem(double rem_px);
    // Whether the window was called up for a page request (the empty text names its site).
    void set_page_context(std::optional<PageContext> page);

    // Turns the n-th home notice into its bar; the default gives its message and icon only. The
    // bars are made again when the home notices or any bar's `disabled` changed.
    using NoticeBarMaker = std::function<design::NoticeBar(const Notice&, std::size_t n)>;
    void set_notice_bar_maker(NoticeBarMaker maker);
    // The column of home-notice bars above the sections; hidden without home notices. Its
    // laid-out height moves everything below it.
    [[nodiscard]] QWidget* notice_block() const noexcept { return notice_block_; }

    // Lays the list out again for the record's shown rebuild and scroll, and repaints.
    void refresh();
    // Repaints only the band's rows that show a code: their code buttons where the last paint
    // drew them, else the whole row.
    void repaint_code_rows();
    // What `repaint_code_rows` repaints.
    [[nodiscard]] QRegion code_rows_region() const;

    // The band's entries that show a time-based code, in a reused buffer.
    [[nodiscard]] std::span<const ListEntry> band_code_entries();
    [[nodiscard]] VisibleRange built_rows() const noexcept { return built_; }
    // The rows the last paint drew, and how many code rings it worked out.
    [[nodiscard]] VisibleRange painted_rows() const noexcept { return painted_; }
    [[nodiscard]] std::size_t rings_painted() const noexcept { return rings_; }
    // A row's box in viewport coordinates; empty for a row past the end.
    [[nodiscard]] QRect row_rect(std::size_t row) const;
    // The code button of a painted row, in viewport coordinates.
    [[nodiscard]] std::optional<QRect> code_rect(std::size_t row) const;
    // What the list shows without rows: the empty state's id ("trash-empty", "archive-empty")
    // or "empty" for the text; "nothing-shared-with-me"/"-by-me", "first-pull"; none otherwise.
    [[nodiscard]] std::vector<std::string> shown_blocks() const;
    // The text of the plain empty state, when it shows.
    [[nodiscard]] QString empty_text() const;
    // The band at the viewport's foot that the visible covering siblings lie over (the
    // spare-keys card, a banner, a bar without background): nothing of the list is drawn there.
    [[nodiscard]] int covered_foot() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    struct BuiltRow {
        std::size_t row = 0;
        // The entry's icon the picture was decoded from: a reload or a new filter that puts
        // another entry (or another icon) on the row decodes again.
        std::shared_ptr<const IconImage> source;
        QImage icon;
    };
    void update_band();
    void sync_scrollbar();
    // Rebuilds the bars when the home notices changed, measures the block and places it.
    void fill_notice_block();
    void place_notice_block();
    void click(QMouseEvent* event, int clicks);
    [[nodiscard]] double viewport_height() const;
    // The empty state's id when the list has nothing else to show.
    [[nodiscard]] const char* empty_state() const;
    [[nodiscard]] const BuiltRow* built(std::size_t row) const;
    void paint_header(QPainter& painter, const QRectF& box, const QString& title);
    void paint_empty(QPainter& painter);
    void paint_first_pull(QPainter& painter, double offset);

    const framework::AppGlobals& globals_;
    CommandWindow& record_;
    ListHost& host_;
    std::function<Instant()> steady_;
    std::function<std::int64_t()> wall_;
    std::vector<QString> new_item_keys_;
    std::vector<QString> generator_keys_;
    std::optional<PageContext> page_;
    bool translucent_ = false;
    double rem_ = 16.0;
    bool syncing_scrollbar_ = false;
    VisibleRange built_;
    VisibleRange painted_;
    std::size_t rings_ = 0;
    std::vector<BuiltRow> built_rows_;
    std::vector<ListEntry> band_codes_;
    // Code buttons of the last paint, by row.
    std::vector<std::pair<std::size_t, QRect>> code_buttons_;
    RingTrackCache ring_tracks_;
    std::optional<std::size_t> hovered_;
    QWidget* notice_block_ = nullptr;
    NoticeBarMaker notice_bar_maker_;
    // The home notices the bars were made for.
    std::vector<Notice> shown_notices_;
    std::vector<bool> shown_disabled_;
};

}  // namespace vorlamen::command
