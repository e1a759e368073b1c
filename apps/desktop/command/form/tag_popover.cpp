/*
 * Shows the form's tag choices in a small list beside a pill. `show_for` asks the form for the
 * choices, rebuilds the rows only when something they display has changed, then sizes and places
 * the list. The `shown_` members remember what the present rows were built from. A press on a row
 * goes straight to the form by index, and the port is told when the form reports a pick.
 */
#include "command/form/tag_popover.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "base/i18n/translate.h"
#include "design/keycap.h"
#include "design/kit/theme_set.h"
#include "design/layout_roles.h"
#include "framework/app_context.h"

namespace vorlamen::command::form {
namespace {

constexpr int popover_width = 240;
constexpr int choice_height = 32;

QString qtext(std::string_view text) {
    // A `string_view` need not end in a null character, so the length is passed along.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// One choice; a press picks it before anything else sees the click.
class ChoiceRow final : public QWidget {
  public:
    // The highlight is built into the row here, as fill, font weight and key cap. Moving it
    // therefore takes new rows, which is why `show_for` compares the chosen index too.
    ChoiceRow(FormViewPort& port, std::size_t index, const QString& id, const QString& text,
              bool highlighted, QWidget* parent)
        : QWidget(parent), port_(port), index_(index) {
        setObjectName(id);
        setFixedHeight(choice_height);
        setCursor(Qt::PointingHandCursor);
        setAutoFillBackground(highlighted);
        const framework::AppGlobals& globals = port.context().globals();
        if (highlighted) {
            QPalette fill = palette();
            fill.setColor(QPalette::Window, design::kit::kit_color(globals, "muted.background"));
            setPalette(fill);
        }
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(10, 0, 8, 0);
        auto* label = new QLabel(this);
        label->setTextFormat(Qt::PlainText);
        QFont font(QStringLiteral("Rubik"));
        font.setPixelSize(14);
        font.setWeight(highlighted ? QFont::Medium : QFont::Normal);
        label->setFont(font);
        label->setText(text);
        // The text's own width is ignored, so a long tag can't ask for more than the row has left.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        row->addWidget(label, 1);
        if (highlighted) {
            row->addWidget(new design::KeycapView(globals, {QStringLiteral("↵"), true}, this));
        }
    }

  protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) {
            event->accept();
            // The index counts the suggestions first and then the create row, in the order
            // `show_for` builds them. The port is notified only when the form returns true.
            if (port_.form().pick_tag_choice(index_)) {
                port_.changed();
            }
        }
    }

  private:
    FormViewPort& port_;
    std::size_t index_;
};

}  // namespace

TagPopover::TagPopover(FormViewPort& port, QWidget* parent)
    : QWidget(parent), port_(port), column_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("tag-choices"));
    design::mark_overlay(*this);
    setFocusPolicy(Qt::NoFocus);
    setFixedWidth(popover_width);
    column_->setContentsMargins(4, 4, 4, 4);
    column_->setSpacing(0);
    hide();
}

void TagPopover::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const framework::AppGlobals& globals = port_.context().globals();
    painter.setPen(QPen(design::kit::kit_color(globals, "border"), 1));
    painter.setBrush(design::kit::kit_color(globals, "popover.background"));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

std::vector<QString> TagPopover::row_texts() const {
    std::vector<QString> texts;
    // The search goes through all descendants, as the labels sit inside the rows. The create row
    // yields its whole translated text, not the bare tag.
    for (const QLabel* label : findChildren<QLabel*>()) {
        texts.push_back(label->text());
    }
    return texts;
}

void TagPopover::show_for(QWidget* pill) {
    ItemForm& form = port_.form();
    const TagChoices choices = form.tag_choices();
    // A pill scrolled out of the rows' view has no list beside it.
    if (pill == nullptr || choices.count() == 0 || pill->visibleRegion().isEmpty()) {
        hide();
        // Forgets the old texts together with the rows' visibility, so the next non-empty list
        // differs and is built anew.
        shown_.clear();
        return;
    }
    // Copies the texts into owned strings, so that `shown_` can be compared at a later call, when
    // `choices` is gone.
    std::vector<std::string> texts(choices.suggestions.begin(), choices.suggestions.end());
    const bool create = choices.create.has_value();
    if (create) {
        texts.emplace_back(*choices.create);
    }
    // The create flag is compared separately because the texts alone can match: suggestions "a"
    // and "b" give the same list as suggestion "a" with "b" to create, yet need different rows.
    if (texts != shown_ || form.tag_choice != shown_choice_ || create != shown_create_ ||
        isHidden()) {
        while (QLayoutItem* item = column_->takeAt(0)) {
            // A layout item doesn't own its widget, so the two are deleted separately. Deleting
            // only the item would leave the old row as a child of the popover.
            delete item->widget();
            delete item;
        }
        for (std::size_t i = 0; i < choices.suggestions.size(); ++i) {
            const QString text = qtext(choices.suggestions[i]);
            column_->addWidget(new ChoiceRow(port_, i, QStringLiteral("suggest-") + text, text,
                                             form.tag_choice == i, this));
        }
        if (create) {
            // The line parts two groups, so a create row standing alone gets none.
            if (!choices.suggestions.empty()) {
                auto* line = new QWidget(this);
                line->setObjectName(QStringLiteral("tag-separator"));
                line->setFixedHeight(1);
                line->setAutoFillBackground(true);
                QPalette fill = line->palette();
                fill.setColor(QPalette::Window,
                              design::kit::kit_color(port_.context().globals(), "border"));
                line->setPalette(fill);
                column_->addWidget(line);
            }
            // The create choice follows the last suggestion: after three suggestions, 0 to 2, it
            // has index 3.
            const std::size_t index = choices.suggestions.size();
            column_->addWidget(new ChoiceRow(
                port_, index, QStringLiteral("create-tag"),
                qtext(i18n::translate("form.createTag", {{"tag", std::string(*choices.create)}})),
                form.tag_choice == index, this));
        }
        shown_ = std::move(texts);
        shown_choice_ = form.tag_choice;
        shown_create_ = create;
    }
    // New rows would show only with the list, after it took its size: the size counts them now.
    for (int i = 0; i < column_->count(); ++i) {
        column_->itemAt(i)->widget()->show();
    }
    // Must come before the placement, which reads `height()` to decide between below and above.
    adjustSize();
    // `mapTo` needs the popover's parent to be an ancestor of the pill; the result is in the
    // coordinates that `move` uses.
    const QRect box(pill->mapTo(parentWidget(), QPoint(0, 0)), pill->size());
    int y = box.bottom() + 4;
    // Goes above the pill only if the list overruns the parent below and fits above; otherwise it
    // stays below. In a parent 400 high, a list of 100 under a pill from 340 to 363 would start at
    // 367 and end at 467, so it moves to 340 - 4 - 100 = 236.
    if (y + height() > parentWidget()->height() && box.top() - 4 - height() >= 0) {
        y = box.top() - 4 - height();
    }
    // Keeps the right edge inside the parent: with a parent 300 wide and a pill at 120, the list
    // starts at 60. In a parent narrower than the list the outer `max` holds it at 0.
    move(std::max(0, std::min(box.left(), parentWidget()->width() - width())), y);
    show();
    // Siblings created later would otherwise be drawn over the list.
    raise();
}

}  // namespace vorlamen::command::form
