/*
 * Runs the phone country picker: a search field over a list of countries, and the steps that open,
 * filter, move through, choose from and close it. The form owns the picker's state; the free
 * functions change that state and then ask the form to render, and the panel's `refresh` draws a
 * given list and highlight. Option widgets are made once per country and reused for each filtered
 * list. An index passed between these parts is a position in the filtered list, so it holds only
 * for the search text it was worked out from. A watch on the search field turns edits, arrow keys
 * and loss of focus into those steps.
 */
#include "command/form/country_picker.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "base/i18n/locale.h"
#include "base/i18n/translate.h"
#include "command/form/form_rows_view.h"
#include "command/form/model/list_moves.h"
#include "design/app_assets.h"
#include "design/element_id.h"
#include "design/elided_label.h"
#include "design/kit/text_input.h"
#include "design/kit/theme_set.h"
#include "design/palette.h"
#include "design/text_style.h"

namespace vorlamen::command::form {

namespace {

constexpr int row_height = 32;

QString qt_text(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QPixmap flag_of(std::string_view code) {
    QString path = QStringLiteral("flags/") + qt_text(code).toLower() + QStringLiteral(".png");
    QPixmap flag;
    const QByteArray utf8 = path.toUtf8();
    // Both layers of the load result are tested before the bytes are read. A flag that is absent
    // or does not decode leaves the pixmap null, and that is returned unscaled, so the row shows
    // an empty 20 by 15 space and its name stays aligned with the others.
    if (auto bytes = design::app_assets().load({utf8.constData(), std::size_t(utf8.size())});
        bytes && *bytes) {
        flag.loadFromData(**bytes, "PNG");
    }
    return flag.isNull() ? flag
                         : flag.scaled(20, 15, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QFont row_font(int weight) {
    design::TextStyle style;
    style.size_px = 14;
    style.weight = weight;
    style.line_height = 20;
    return design::design_font(style);
}

}  // namespace

CountryNameLanguage ui_country_language() noexcept {
    return i18n::current_locale_is_portuguese() ? CountryNameLanguage::Portuguese
                                                : CountryNameLanguage::English;
}

// Works the list out again from the search's present text on each call and caches nothing.
// Opening, key steps and choosing all go through here, so they count over the same rows. A picker
// without a search field gives the list for an empty query.
std::vector<CountryRow> picker_rows(const CountryPicker& picker) {
    const QByteArray typed = picker.search ? picker.search->text().toUtf8() : QByteArray();
    return phone_country_rows({typed.constData(), std::size_t(typed.size())},
                              ui_country_language());
}

CountryOptionRow::CountryOptionRow(framework::AppContext& context, const CountryRow& row,
                                   QWidget* parent)
    : QWidget(parent), context_(context), name_(new design::ElidedLabel(QString(), this)) {
    setFocusPolicy(Qt::NoFocus);
    setFixedHeight(row_height);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(8);
    auto* flag = new QLabel(this);
    flag->setObjectName(QStringLiteral("flag"));
    flag->setFixedSize(20, 15);
    flag->setPixmap(flag_of(row.code));
    layout->addWidget(flag);
    name_->setTextFormat(Qt::PlainText);
    name_->setText(qt_text(row.name));
    name_->setFont(row_font(400));
    layout->addWidget(name_, 1);
    auto* code = new QLabel(this);
    code->setObjectName(QStringLiteral("calling-code"));
    code->setTextFormat(Qt::PlainText);
    code->setText(QStringLiteral("+") + QString::number(row.calling_code));
    code->setFont(row_font(400));
    QPalette muted = code->palette();
    muted.setColor(QPalette::WindowText,
                   design::kit::kit_color(context_.globals(), "muted.foreground"));
    code->setPalette(muted);
    layout->addWidget(code);
}

void CountryOptionRow::place(std::size_t index, bool highlighted, bool current) {
    // A keystroke places every row of the list, so the name and weight set last are kept here
    // rather than read back from the widgets.
    if (index != index_ || !named_) {
        index_ = index;
        named_ = true;
        setObjectName(design::element_id("phone-country-option", index));
    }
    if (highlighted_ != highlighted) {
        highlighted_ = highlighted;
        update();
    }
    // A font change lays the label out again, so only a changed weight is set.
    const int weight = highlighted || current ? 500 : 400;
    if (weight_ != weight) {
        weight_ = weight;
        name_->setFont(row_font(weight));
    }
}

void CountryOptionRow::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // Sends the position given by the last `place`, so it must be read against the list that
        // was placed then. It fires on the press, without waiting for the release, and accepting
        // the event keeps the press from going on to the parent.
        emit clicked(index_);
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void CountryOptionRow::paintEvent(QPaintEvent*) {
    if (!highlighted_) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(design::kit::kit_color(context_.globals(), "muted.background"));
    painter.drawRoundedRect(rect(), 6, 6);
}

CountryPickerPanel::CountryPickerPanel(framework::AppContext& context, QWidget* parent)
    : QWidget(parent),
      search_(new design::kit::TextInput(this)),
      list_(new QScrollArea(this)),
      no_country_(new QLabel(this)),
      card_(design::palette::palette(context.globals()).card) {
    setObjectName(QStringLiteral("phone-country-picker"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    search_->setObjectName(QStringLiteral("phone-country-search"));
    search_->setPlaceholderText(QString::fromStdString(i18n::translate("form.searchCountry")));
    search_->setFrame(false);
    search_->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    search_->setFont(row_font(400));
    // The search sits in a field box, ringed while it has the focus.
    search_box_ = new FieldBox(context.globals(), this);
    search_box_->set_input(search_);
    // Installed after `search_box_` is made, since the filter sets that box's state on a focus
    // change.
    search_->installEventFilter(this);
    layout->addWidget(search_box_);

    list_->setObjectName(QStringLiteral("phone-countries"));
    list_->setFocusPolicy(Qt::NoFocus);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setWidgetResizable(true);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->verticalScrollBar()->setFocusPolicy(Qt::NoFocus);
    // The rows are placed by hand at fixed heights, so a keystroke moves and shows them without
    // a layout pass over all 245.
    body_ = new QWidget;
    body_->setFocusPolicy(Qt::NoFocus);
    list_->setWidgetResizable(false);
    list_->setWidget(body_);
    // `place_rows` uses `body_`, so the body is created before this connection and before the
    // viewport filter below.
    connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { place_rows(); });
    // The viewport narrows when the scroll bar appears; the rows follow its width.
    list_->viewport()->installEventFilter(this);
    layout->addWidget(list_);

    // Made once: a keystroke only re-orders, shows and hides them.
    const auto all = phone_country_rows("", ui_country_language());
    // Indexed by `country_position`, not by the order of the list, so `refresh` can find a
    // country's widget from its code however the rows are sorted.
    by_position_.assign(country_count, nullptr);
    for (const auto& row : all) {
        auto* option = new CountryOptionRow(context, row, body_);
        // Hidden explicitly: Qt shows a parent's children along with it unless they were hidden by
        // a call, and every row would then appear with the body.
        option->hide();
        connect(option, &CountryOptionRow::clicked, this, &CountryPickerPanel::row_clicked);
        by_position_[country_position(row.code)] = option;
    }

    no_country_->setObjectName(QStringLiteral("no-country"));
    no_country_->setTextFormat(Qt::PlainText);
    no_country_->setText(QString::fromStdString(i18n::translate("form.noCountry")));
    no_country_->setFont(row_font(400));
    layout->addWidget(no_country_);
}

void CountryPickerPanel::refresh(const std::vector<CountryRow>& rows, std::int64_t highlighted,
                                 std::string_view region) {
    std::vector<CountryOptionRow*> shown;
    shown.reserve(rows.size());
    // A step of 0 puts the highlight through the same rule as the arrow keys, with this list's
    // length. An empty list has no row to highlight and skips it.
    const std::size_t chosen =
        rows.empty() ? 0 : static_cast<std::size_t>(step_highlight(highlighted, 0, rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::size_t position = country_position(rows[i].code);
        CountryOptionRow* option =
            position < by_position_.size() ? by_position_[position] : nullptr;
        if (option == nullptr) {
            continue;
        }
        option->place(shown.size(), i == chosen, rows[i].code == region);
        shown.push_back(option);
    }
    // Must run after the new rows are placed and before `shown_` is replaced. A row still in the
    // list finds itself at its new index. A dropped one keeps its old index, which is now past the
    // end or holds another row: an old index of 3 in a list of 2 is hidden by the first test, an
    // old 0 by the second if another row took its place.
    for (CountryOptionRow* row : shown_) {
        if (row->index() >= shown.size() || shown[row->index()] != row) {
            row->hide();
        }
    }
    shown_ = std::move(shown);
    // Resizing and scrolling the list below would each place the rows again, some of them in a
    // band the list is about to leave.
    refreshing_ = true;
    list_->setVisible(!shown_.empty());
    no_country_->setVisible(shown_.empty());
    // Three matches give a body of 96 px. The list takes that height up to its maximum, and
    // scrolls beyond it.
    const int content = static_cast<int>(shown_.size()) * row_height;
    list_->setFixedHeight(std::min(content, country_list_max_height));
    body_->setFixedSize(list_->viewport()->width(), content);
    if (!shown_.empty()) {
        // Aims at the middle of the highlighted row with a margin of 17 px, half a row and one
        // more, so that the whole row is scrolled into view. Row 5 spans 160 to 191; its middle is
        // 176, and the margin covers 159 to 193.
        list_->ensureVisible(0, static_cast<int>(chosen) * row_height + row_height / 2, 0,
                             row_height / 2 + 1);
    }
    // Cleared before the call below, which would otherwise return at once and leave the new rows
    // unplaced.
    refreshing_ = false;
    place_rows();
}

// Only the rows in the band are shown; the others wait hidden, so a keystroke costs the rows
// in view, not all 245.
void CountryPickerPanel::place_rows() {
    if (refreshing_) {
        return;
    }
    const int width = list_->viewport()->width();
    if (body_->width() != width) {
        body_->setFixedWidth(width);
    }
    const int top = list_->verticalScrollBar()->value();
    const int bottom = top + list_->viewport()->height();
    for (std::size_t i = 0; i < shown_.size(); ++i) {
        CountryOptionRow* row = shown_[i];
        const QRect at(0, static_cast<int>(i) * row_height, width, row_height);
        // `QRect::bottom` is the last pixel inside the row, hence `>=` against the top and `<` for
        // the other edge. Scrolled to 40 with a viewport of 160, row 0 ends at 31 and is out, row
        // 1 ends at 63 and is in, row 6 starts at 192, before 200, and is in, and row 7 starts at
        // 224 and is out.
        const bool in_view = at.bottom() >= top && at.top() < bottom;
        if (in_view && row->geometry() != at) {
            row->setGeometry(at);
        }
        // Equal means the row is in the wrong state. `isHidden` tells the row's own flag, whereas
        // `isVisible` would also be false for a shown row while the panel itself is hidden.
        if (row->isHidden() == in_view) {
            row->setVisible(in_view);
        }
    }
}

bool CountryPickerPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_->viewport() && event->type() == QEvent::Resize) {
        place_rows();
    }
    if (watched == search_ &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        // Qt moves the focus before it delivers either event, so `hasFocus` already gives the new
        // state. The event is then passed on, as this filter only observes.
        search_box_->set_state(search_->hasFocus(), false);
    }
    return QWidget::eventFilter(watched, event);
}

void CountryPickerPanel::paintEvent(QPaintEvent*) {
    // The panel lies over the rows: drawn opaque on the card colour, gaps between its parts
    // included, whatever name its owner gives it.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(card_);
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
}

std::vector<CountryOptionRow*> CountryPickerPanel::shown_rows() const {
    return shown_;
}

namespace {

// The picker's search subscription: the form's steps for its events.
class CountrySearchWatch final : public QObject {
  public:
    // The search field is the parent, so the watch cannot outlive the field it listens to. The
    // form is held by reference and has to outlive both.
    CountrySearchWatch(PhoneCountryForm& form, QLineEdit* search) : QObject(search), form_(form) {
        // Only the user's edits: the form's own writes raise no change.
        connect(search, &QLineEdit::textEdited, this, [this] { country_search_changed(form_); });
        search->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // True stops the key here, so an arrow that moved the highlight does not reach the
            // line edit; false lets ordinary typing through.
            return country_picker_key_down(form_, key->key(), key->modifiers());
        }
        if (event->type() == QEvent::FocusOut) {
            country_search_blurred(form_);
        }
        return false;
    }

  private:
    PhoneCountryForm& form_;
};

}  // namespace

void toggle_country_picker(PhoneCountryForm& form) {
    if (form.country_picker()) {
        close_country_picker(form);
        return;
    }
    QLineEdit* search = form.show_picker_panel();
    // Cleared before `picker_rows` reads it, so the opening highlight is found in the full list
    // and not in one filtered by the last search. `clear` does not raise `textEdited`.
    search->clear();
    CountryPicker picker;
    picker.search = search;
    picker.highlighted =
        static_cast<std::int64_t>(opening_highlight(picker_rows(picker), form.phone_region()));
    // Stored before the watch is made, because the watch is kept inside the stored picker. The
    // search takes the focus first, so the watch sees only the events that follow.
    form.country_picker() = std::move(picker);
    search->setFocus(Qt::OtherFocusReason);
    form.country_picker()->subscription = new CountrySearchWatch(form, search);
    form.render();
}

void discard_country_picker(PhoneCountryForm& form) {
    auto& picker = form.country_picker();
    if (!picker) {
        return;
    }
    if (picker->subscription) {
        // Deleted later and not at once, because this can run from inside the watch's own event
        // filter, as it does when the search loses the focus.
        picker->subscription->deleteLater();
        // Nothing reaches the form from here on, even before the watch goes.
        picker->subscription->disconnect();
        if (picker->search) {
            // Removed before the panel is put away: if that takes the focus from the search, the
            // focus-out would otherwise enter `country_search_blurred` while this function is
            // still running.
            picker->search->removeEventFilter(picker->subscription);
        }
    }
    picker.reset();
    form.hide_picker_panel();
}

// Unlike `country_search_blurred`, this gives the focus back to the phone field. After a blur the
// focus has already gone elsewhere, and pulling it back would undo the user's move.
void close_country_picker(PhoneCountryForm& form) {
    discard_country_picker(form);
    form.focus_phone();
    form.render();
}

void country_search_blurred(PhoneCountryForm& form) {
    discard_country_picker(form);
    form.render();
}

void country_search_changed(PhoneCountryForm& form) {
    if (auto& picker = form.country_picker()) {
        // The old index belonged to the previous text's list, so an edit starts again at the first
        // match.
        picker->highlighted = 0;
        form.render();
    }
}

void choose_phone_country(PhoneCountryForm& form, std::size_t index) {
    auto& picker = form.country_picker();
    if (!picker) {
        return;
    }
    const auto rows = picker_rows(*picker);
    // Guards against an index from a longer list than the present text gives; the picker then
    // stays open and nothing changes.
    if (index >= rows.size()) {
        return;
    }
    // Set before the phone text is laid out, since the layout reads the new region from the form.
    // When there is no phone text, or no layout for it, the text stays as it is and just the
    // region changes.
    form.phone_region() = rows[index].code;
    if (auto phone = form.phone_text()) {
        if (auto laid_out = phone_text_for_country(phone->view(), form.phone_region())) {
            form.set_phone_text(laid_out->view());
        }
    }
    // Comes last: it resets the picker that `picker` refers to, and its render shows the region
    // and text set above.
    close_country_picker(form);
}

bool country_picker_key_down(PhoneCountryForm& form, int key, Qt::KeyboardModifiers modifiers) {
    auto& picker = form.country_picker();
    // The keypad flag is masked out because Qt sets it on arrow keys from a keypad, and on macOS
    // on the ordinary ones too. With Shift, Ctrl or Alt held the key is left to the line edit.
    if (!picker || (modifiers & ~Qt::KeypadModifier) != Qt::NoModifier) {
        return false;
    }
    const int step = key == Qt::Key_Down ? 1 : key == Qt::Key_Up ? -1 : 0;
    if (step == 0) {
        // Keys other than Up and Down, Enter and Escape among them, are reported as not handled.
        return false;
    }
    const auto n = picker_rows(*picker).size();
    picker->highlighted = step_highlight(picker->highlighted, step, n);
    form.render();
    return true;
}

}  // namespace vorlamen::command::form
