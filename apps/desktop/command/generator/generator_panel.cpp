/*
 * Builds the options panel once and then keeps it in line with the shared `GeneratorPanelState`.
 * An edit goes from a control through the rule functions to the `RecipeOwner`, whose change is
 * expected to come back as a call to `render`. That call can therefore arrive while a control is
 * still handling its own click, so replaced segments and checkboxes are hidden at once and deleted
 * later. Because they are rebuilt, the keyboard focus is carried over by hand.
 */
#include "command/generator/generator_panel.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <utility>

#include "base/i18n/translate.h"
#include "design/checkbox.h"
#include "design/kit/text_input.h"
#include "design/kit/theme_set.h"
#include "design/palette.h"
#include "design/segmented.h"
#include "design/slider.h"

namespace vorlamen::command::generator {

namespace {

// 160 px cells in rows of three: the width the command window leaves the panel.
constexpr int checkbox_columns = 3;

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

// Written as #AARRGGBB, which Qt style sheets read, so a translucent colour keeps its alpha:
// half-transparent black becomes #80000000.
QString css(const QColor& colour) {
    return colour.name(QColor::HexArgb);
}

QLabel* caption(const framework::AppGlobals& globals, i18n::TextKey key, QWidget* parent) {
    auto* label = new QLabel(q(i18n::translate(key)), parent);
    // This width and the row spacing of 12 add up to the left margin of 84 in `rebuild_notes`,
    // which lines the notes up with the controls. Change them together.
    label->setFixedWidth(72);
    label->setStyleSheet(QStringLiteral("color: %1; font-family: Rubik; font-size: 14px;")
                             .arg(css(design::palette::palette(globals).subtle_foreground)));
    return label;
}

QHBoxLayout* row_layout(QWidget* row) {
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    return layout;
}

}  // namespace

GeneratorPanel::GeneratorPanel(const framework::AppGlobals& globals, GeneratorPanelState& state,
                               RecipeOwner& owner, QWidget* parent)
    : QWidget(parent), globals_(globals), state_(state), owner_(owner) {
    setObjectName(QStringLiteral("generator-panel"));
    // Without this attribute a QWidget subclass does not paint the background its style sheet asks
    // for.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#generator-panel { background: %1; border-radius: 16px; }")
                      .arg(css(design::palette::palette(globals).card)));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);

    auto* style = new QWidget(this);
    style->setFixedHeight(36);
    style_row_ = row_layout(style);
    style_row_->addWidget(caption(globals, "generator.style", style));
    // The caption is item 0 and this stretch item 1; `rebuild_style` inserts the segments at 1,
    // between the two.
    style_row_->addStretch(1);
    column->addWidget(style);

    auto* length = new QWidget(this);
    length->setFixedHeight(36);
    auto* length_row = row_layout(length);
    length_row->addWidget(caption(globals, "generator.size", length));
    // The slider is given a pointer into the state, not a copy, so the state must outlive the
    // panel and stay at the same address.
    slider_ = new design::SliderView(globals,
                                     design::Slider{true, q(i18n::translate("generator.size")),
                                                    &state.length_slider, std::nullopt},
                                     length);
    slider_->setObjectName(QStringLiteral("generator-length"));
    length_row->addWidget(slider_, 1);
    length_ = new QLabel(length);
    length_->setObjectName(QStringLiteral("generator-length-value"));
    length_->setFixedWidth(32);
    length_->setStyleSheet(QStringLiteral("color: %1; font-family: Rubik; font-size: 14px;")
                               .arg(css(design::kit::kit_color(globals, "foreground"))));
    length_row->addWidget(length_);
    column->addWidget(length);

    auto* classes = new QWidget(this);
    auto* classes_row = row_layout(classes);
    classes_row->setContentsMargins(0, 8, 0, 8);
    classes_row->addWidget(caption(globals, "generator.include", classes), 0, Qt::AlignTop);
    auto* checks = new QWidget(classes);
    checks_grid_ = new QGridLayout(checks);
    checks_grid_->setContentsMargins(0, 0, 0, 0);
    checks_grid_->setHorizontalSpacing(12);
    checks_grid_->setVerticalSpacing(8);
    // The boxes fill columns 0 to 2; the empty column 3 takes the spare width and so keeps them
    // packed to the left.
    checks_grid_->setColumnStretch(checkbox_columns, 1);
    classes_row->addWidget(checks, 1);
    column->addWidget(classes);

    excluded_row_ = new QWidget(this);
    excluded_row_->setFixedHeight(36);
    auto* excluded_row = row_layout(excluded_row_);
    excluded_row->addWidget(caption(globals, "generator.exclude", excluded_row_));
    excluded_frame_ = new QWidget(excluded_row_);
    excluded_frame_->setObjectName(QStringLiteral("generator-excluded"));
    excluded_frame_->setAttribute(Qt::WA_StyledBackground);
    excluded_frame_->setCursor(Qt::IBeamCursor);
    auto* frame_row = new QHBoxLayout(excluded_frame_);
    frame_row->setContentsMargins(10, 0, 10, 0);
    excluded_ = new design::kit::TextInput(excluded_frame_);
    excluded_->setObjectName(QStringLiteral("generator-excluded-input"));
    excluded_->setFrame(false);
    excluded_->setPlaceholderText(q(i18n::translate("generator.excludePlaceholder")));
    excluded_->setStyleSheet(
        QStringLiteral("background: transparent; color: %1; font-family: Rubik; font-size: 14px;")
            .arg(css(design::kit::kit_color(globals, "foreground"))));
    // The border belongs to the frame around the input, so the panel has to watch the input's
    // focus to recolour it.
    excluded_->installEventFilter(this);
    frame_row->addWidget(excluded_);
    excluded_row->addWidget(excluded_frame_, 1);
    column->addWidget(excluded_row_);
    // `textEdited` is raised by the user's edits only, so the `setText` in `render` cannot come
    // back here as another edit.
    connect(excluded_, &QLineEdit::textEdited, this, [this](const QString& text) {
        const QByteArray bytes = text.toUtf8();
        // Recorded before the rule runs, because the owner may call `render` from inside it. When
        // the recipe holds the same text, `render` then sees no difference and leaves the input
        // and its caret alone.
        shown_excluded_.assign(bytes.constData(), std::size_t(bytes.size()));
        on_excluded_input(state_, shown_excluded_, owner_);
    });

    notes_ = new QVBoxLayout();
    notes_->setSpacing(0);
    column->addLayout(notes_);
    column->addStretch(1);
    // Comes last, since it uses the controls and layouts created above.
    render();
}

void GeneratorPanel::render() {
    rebuild_style();
    length_->setText(QString::number(state_.recipe.length));
    // A repaint is enough, as the slider works on the state's own value.
    slider_->update();
    rebuild_checkboxes();
    excluded_row_->setVisible(shows_random_only_rows(state_.recipe));
    // Compared with the bytes last shown, not with the input's text. A lone byte FF is shown as
    // U+FFFD, which reads back as EF BF BD, so a comparison with the text would find a difference
    // on every render.
    if (state_.recipe.excluded != shown_excluded_) {
        // Shown as read (invalid bytes as U+FFFD); the recipe keeps its bytes until edited.
        shown_excluded_ = state_.recipe.excluded;
        excluded_->setText(
            QString::fromUtf8(shown_excluded_.data(), qsizetype(shown_excluded_.size())));
    }
    paint_excluded_frame();
    rebuild_notes();
}

void GeneratorPanel::rebuild_style() {
    // An unchanged style keeps its segments, so moving the slider or ticking a box does not
    // rebuild them.
    if (shown_style_ == state_.recipe.style && segments_ != nullptr) {
        return;
    }
    // Read before the old segments hide, since hiding a focused widget moves the focus.
    const bool had_focus = segments_ != nullptr && segments_->isAncestorOf(focusWidget());
    // Later: a segment's own click may be what brought the change.
    if (segments_ != nullptr) {
        segments_->hide();
        segments_->deleteLater();
    }
    design::Segmented value;
    value.id = QStringLiteral("generator-style");
    value.options = {{q(i18n::translate("generator.styles.random")), true},
                     {q(i18n::translate("generator.styles.easyToType")), true}};
    // The indexes follow the order of `options` above: 0 is random, 1 is easy to type.
    const std::size_t selected = state_.recipe.style == vault::PasswordStyle::EasyToType ? 1 : 0;
    value.selected = selected;
    // The switch can lead to `render`, which replaces the segments, or to the end of the panel
    // itself. `self` is therefore tested before the member `segments_` is read, and the focus goes
    // to the segment in the view that is current by then, not to the one clicked.
    value.on_click = [this](std::size_t segment) {
        QPointer<GeneratorPanel> self(this);
        if (switch_style(state_, segment, owner_) && self != nullptr && segments_ != nullptr) {
            segments_->segments()[segment]->setFocus();
        }
    };
    segments_ = new design::SegmentedView(globals_, std::move(value), this);
    segments_->setObjectName(QStringLiteral("generator-style"));
    style_row_->insertWidget(1, segments_);
    shown_style_ = state_.recipe.style;
    if (had_focus) {
        segments_->segments()[selected]->setFocus();
    }
}

void GeneratorPanel::rebuild_checkboxes() {
    // Taken before any box hides: hiding the focused box hands the focus on to the next one.
    QString focused_id;
    for (const auto& box : checkboxes_) {
        if (box != nullptr && box->hasFocus()) {
            focused_id = box->objectName();
        }
    }
    for (const auto& box : checkboxes_) {
        if (box == nullptr) {
            continue;
        }
        // Later: the click being answered may be this checkbox's.
        checks_grid_->removeWidget(box);
        // Hidden now because deletion waits for the event loop; until then the old box would show
        // along with its replacement.
        box->hide();
        box->deleteLater();
    }
    // Emptied before the new boxes are added, because `add` takes the next cell from the list's
    // size.
    checkboxes_.clear();
    QWidget* holder = checks_grid_->parentWidget();
    const auto add = [&](design::Checkbox value) {
        auto* view = new design::CheckboxView(globals_, std::move(value), holder);
        view->setFixedWidth(160);
        // Counts the boxes already placed: the fifth has cell 4, which is row 1, column 1.
        const int cell = int(checkboxes_.size());
        checks_grid_->addWidget(view, cell / checkbox_columns, cell % checkbox_columns);
        checkboxes_.emplace_back(view);
        // The boxes are new objects, so the focus is matched by name. If the focused box is not
        // built again, as with the look-alikes box on leaving the random style, no box takes the
        // focus here.
        if (view->objectName() == focused_id) {
            view->setFocus();
        }
    };
    for (const ClassCheckbox& box : class_checkboxes(state_.recipe)) {
        // Copied for the click handler, which runs long after the loop's `box` has gone.
        const vault::CharacterClass cls = box.cls;
        add(design::Checkbox{
            .focusable = true,
            .on_click = [this, cls](bool) { click_class_checkbox(state_, cls, owner_); },
            .label = q(i18n::translate(box.label)),
            .id = QString::fromUtf8(box.element_id.data(), qsizetype(box.element_id.size())),
            .checked = box.checked,
            .disabled = box.disabled,
        });
    }
    if (shows_random_only_rows(state_.recipe)) {
        add(design::Checkbox{
            .focusable = true,
            .on_click = [this](bool) { click_ambiguous_checkbox(state_, owner_); },
            .label = q(i18n::translate("generator.avoidAmbiguousShort")),
            .id = QStringLiteral("generator-ambiguous"),
            .checked = state_.recipe.avoid_ambiguous,
            .disabled = false,
        });
    }
}

void GeneratorPanel::rebuild_notes() {
    for (QLabel* label : note_labels_) {
        // Deleted directly, unlike the checkboxes: these labels have no handlers that could be
        // running now. Deleting a label also takes it out of the layout.
        delete label;
    }
    note_labels_.clear();
    const design::palette::Palette& palette = design::palette::palette(globals_);
    for (const PanelNote& note : panel_notes(state_.recipe)) {
        auto* label = new QLabel(q(i18n::translate(note.key)), this);
        label->setObjectName(QStringLiteral("generator-note"));
        label->setWordWrap(true);
        label->setContentsMargins(84, 0, 0, 2);
        const QColor colour =
            note.error ? palette.error : design::kit::kit_color(globals_, "muted.foreground");
        label->setStyleSheet(
            QStringLiteral("color: %1; font-family: Rubik; font-size: 14px;").arg(css(colour)));
        notes_->addWidget(label);
        note_labels_.push_back(label);
    }
}

void GeneratorPanel::paint_excluded_frame() {
    QColor border;
    // Qualified because the panel's own `excluded_frame()` would hide the rule function of the
    // same name.
    switch (generator::excluded_frame(state_.recipe, excluded_->hasFocus())) {
        case ExcludedFrame::Error:
            border = design::palette::palette(globals_).error;
            break;
        case ExcludedFrame::Focused:
            border = design::palette::palette(globals_).key_mark;
            break;
        case ExcludedFrame::Rest:
            border = design::kit::kit_color(globals_, "input.border");
            break;
    }
    excluded_frame_->setProperty("border_colour", border);
    // Selected by object name so that the border stays on the frame and is not inherited by the
    // input inside it.
    excluded_frame_->setStyleSheet(
        QStringLiteral("#generator-excluded { border: 1.5px solid %1; border-radius: 12px; }")
            .arg(css(border)));
}

bool GeneratorPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == excluded_ &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        // Qt has already moved the focus when it sends either event, so `hasFocus()` gives the new
        // state here.
        paint_excluded_frame();
    }
    return QWidget::eventFilter(watched, event);
}

// Uses the same condition as `render` for the excluded row, so a hidden input is not offered as a
// tab stop. The pointers go stale with the next `render`, which replaces the checkboxes each time;
// fetch the chain again after it.
std::vector<QWidget*> GeneratorPanel::focus_chain() const {
    std::vector<QWidget*> chain;
    if (segments_ != nullptr) {
        for (design::SegmentView* segment : segments_->segments()) {
            chain.push_back(segment);
        }
    }
    chain.push_back(slider_);
    for (const auto& box : checkboxes_) {
        if (box != nullptr) {
            chain.push_back(box);
        }
    }
    if (shows_random_only_rows(state_.recipe)) {
        chain.push_back(excluded_);
    }
    return chain;
}

std::vector<QString> GeneratorPanel::note_texts() const {
    std::vector<QString> texts;
    for (QLabel* label : note_labels_) {
        texts.push_back(label->text());
    }
    return texts;
}

}  // namespace vorlamen::command::generator
