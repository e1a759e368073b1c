#pragma once

#include <QAbstractScrollArea>
#include <QFont>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "command/child_view.h"
#include "command/list/list_row.h"
#include "command/security_list/security_list.h"
#include "framework/app_context.h"

class QLabel;

namespace vorlamen::design::kit {
class Button;
}

namespace vorlamen::command::security_list {

// Where one painted part of the review's list lies, in the list's content coordinates.
struct ReviewItemRect {
    enum class Kind : std::uint8_t { Caption, Row, IgnoredHeader };
    Kind kind = Kind::Row;
    // Caption: the group; Row and IgnoredHeader: the row index.
    std::size_t index = 0;
    double top = 0;
    double height = 0;
};

inline constexpr double caption_height = 36;
inline constexpr double row_height = 44;
inline constexpr double ignored_header_height = 40;
inline constexpr double ignored_header_margin = 4;

// The list's parts in order, for paint, hover, clicks and tests alike. Recomputed on each state
// change, never at paint.
[[nodiscard]] std::vector<ReviewItemRect> review_item_rects(const ReviewModel& model);

// "security-rows": paints only the parts inside the visible band.
class ReviewRows final : public QAbstractScrollArea {
    Q_OBJECT

  public:
    ReviewRows(framework::AppContext& context, SecurityList& list, QWidget* parent = nullptr);

    // Takes the model's new rows and groups; keeps the scroll position.
    void relayout();
    [[nodiscard]] const std::vector<ReviewItemRect>& items() const noexcept { return items_; }
    // The element id of the part at `y` in content coordinates ("security-row:<n>",
    // "security-ignored"), or empty.
    [[nodiscard]] QString element_at(double y) const;
    void scroll_to_row(std::size_t row);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    [[nodiscard]] const ReviewItemRect* item_at(double y) const;
    void update_scroll_range();

    // What each part shows, worked out with the layout so that a paint only draws.
    struct PartTexts {
        // Rows: the title already elided to the room the icon and side text leave at this width.
        QString title;
        QString side;
        double side_width = 0;
        bool side_error = false;
        bool breached = false;
        // Rows of an item with a list entry: its icon (the site picture decoded at paint) and
        // its detail lines.
        std::optional<design::kind_icon::KindIcon> icon;
        std::shared_ptr<const IconImage> site_icon;
        std::optional<DetailLines> detail;
    };
    // A site icon decoded once, kept with what it was decoded from.
    struct DecodedIcon {
        std::shared_ptr<const IconImage> source;
        QImage image;
    };
    [[nodiscard]] const QImage* decoded(const std::shared_ptr<const IconImage>& icon);
    // A kind's glyph tile drawn once: its antialiased rounded corners cost a row more than the
    // rest of its paint.
    struct GlyphTile {
        vault::ContentKind kind = vault::ContentKind::Login;
        bool large = false;
        QRgb color = 0;
        qreal ratio = 1;
        QPixmap pixmap;
    };
    [[nodiscard]] const QPixmap& glyph_tile(const design::kind_icon::KindIcon& icon, qreal ratio);
    // The selected row's rounded highlight, drawn once per size, colour and pixel ratio.
    struct Highlight {
        QSizeF size;
        QRgb color = 0;
        qreal ratio = 1;
        QPixmap pixmap;
    };
    [[nodiscard]] const QPixmap& highlight_pixmap(QSizeF size, const QColor& color, qreal ratio);

    framework::AppContext& context_;
    SecurityList& list_;
    std::vector<ReviewItemRect> items_;
    std::vector<PartTexts> texts_;
    std::unordered_map<const IconImage*, DecodedIcon> decoded_;
    std::vector<GlyphTile> glyph_tiles_;
    Highlight highlight_;
    // The paint's fonts, made once.
    QFont caption_font_;
    QFont title_font_;
    QFont side_font_;
    QFont header_font_;
    double content_height_ = 0;
};

// The review ("security-list", key context "SecurityList"): header with the count, the empty
// state or the rows, and the action bar for a selected alert.
class SecurityListView final : public QWidget {
    Q_OBJECT

  public:
    SecurityListView(framework::AppContext& context, ReviewRunner& runner,
                     std::function<void(const SecurityListEvent&)> on_event,
                     QWidget* parent = nullptr,
                     const platform::Clock& clock = platform::system_clock(),
                     platform::RandomSource& random = platform::system_random());
    ~SecurityListView() override;

    [[nodiscard]] SecurityList& controller() noexcept { return *controller_; }
    [[nodiscard]] ReviewRows* rows() const noexcept { return rows_; }
    [[nodiscard]] QWidget* empty_state() const noexcept { return empty_; }
    [[nodiscard]] QWidget* action_bar() const noexcept { return bar_; }
    [[nodiscard]] QLabel* count_text() const noexcept { return count_; }
    // The leak-search notice: the line shown while the search is on, the card while it is off.
    [[nodiscard]] QWidget* breach_on_notice() const noexcept { return breach_on_; }
    [[nodiscard]] QWidget* breach_off_notice() const noexcept { return breach_off_; }
    void render();

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void install_actions();
    void emit_event(const SecurityListEvent& event);

    framework::AppContext& context_;
    std::unique_ptr<SecurityList> controller_;
    std::function<void(const SecurityListEvent&)> on_event_;
    QLabel* count_ = nullptr;
    QWidget* breach_on_ = nullptr;
    QWidget* breach_off_ = nullptr;
    QWidget* empty_ = nullptr;
    ReviewRows* rows_ = nullptr;
    QWidget* bar_ = nullptr;
    QLabel* primary_label_ = nullptr;
    QLabel* ignore_label_ = nullptr;
};

// The review as the command window's kind-0 child view.
class SecurityListPage final : public ChildView {
  public:
    // `runner` is the page's own when the view runs on it; may be null.
    SecurityListPage(SecurityListView* view, std::unique_ptr<ReviewRunner> runner)
        : runner_(std::move(runner)), view_(view) {}
    ~SecurityListPage() override { delete view_.data(); }
    [[nodiscard]] ChildViewKind kind() const override { return ChildViewKind::SecurityList; }
    [[nodiscard]] QWidget* widget() override { return view_; }
    void focus() override;
    [[nodiscard]] SecurityListView* view() const noexcept { return view_; }

  private:
    std::unique_ptr<ReviewRunner> runner_;
    QPointer<SecurityListView> view_;
};

}  // namespace vorlamen::command::security_list
