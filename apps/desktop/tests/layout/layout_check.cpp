/*
 * Turns a widget tree into text lines that name what does not fit. layout_findings tests the
 * window's own text, then walk goes down through the shown children and holds each one against its
 * parent, its text, its layout and its siblings. The two measuring helpers return the size a
 * widget needs, or nullopt when there is nothing to report. Sizes are read as they stand and no
 * layout is activated here, so pending layout requests must have run first, or the findings
 * describe stale geometry.
 */
#include "tests/layout/layout_check.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QLabel>
#include <QLayout>

#include <optional>

#include "design/dialog_layer.h"
#include "design/layout_roles.h"
#include "design/tracked_text.h"

namespace vorlamen::layout_testing {
namespace {

// The first class that matches supplies the text; a widget of another class gives an empty string,
// which name_of leaves out.
std::string text_of(const QWidget& widget) {
    QString text;
    if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
        text = label->text();
    } else if (const auto* wrapped = qobject_cast<const design::TextLabel*>(&widget)) {
        text = wrapped->text();
    } else if (const auto* tracked = qobject_cast<const design::TrackedText*>(&widget)) {
        text = tracked->text();
    } else if (const auto* button = qobject_cast<const QAbstractButton*>(&widget)) {
        text = button->text();
    }
    // Line breaks and runs of spaces become single spaces, so a finding stays on one line.
    text = text.simplified();
    // 40 characters stay whole; 41 become the first 39 and the ellipsis, 40 again.
    if (text.size() > 40) {
        text = text.left(39) + u'…';
    }
    return text.toStdString();
}

// The class, the object name and the text, then the nearest named ancestor.
std::string name_of(const QWidget& widget) {
    std::string name = widget.metaObject()->className();
    if (!widget.objectName().isEmpty()) {
        name += "#" + widget.objectName().toStdString();
    }
    if (const std::string text = text_of(widget); !text.empty()) {
        name += " \"" + text + "\"";
    }
    // A label may come out as: QLabel#title "Hello" in #card. Names that start with "qt_" are
    // skipped because Qt gives them to its internal widgets, such as a scroll area's viewport. The
    // window's own name is still tried before the climb stops there.
    for (const QWidget* up = widget.parentWidget(); up != nullptr; up = up->parentWidget()) {
        if (!up->objectName().isEmpty() && !up->objectName().startsWith(QStringLiteral("qt_"))) {
            name += " in #" + up->objectName().toStdString();
            break;
        }
        if (up->isWindow()) {
            break;
        }
    }
    return name;
}

// Width, height, then position: 50x20+160+10 is 50 wide and 20 high at x 160, y 10.
std::string box(const QRect& rect) {
    return std::to_string(rect.width()) + "x" + std::to_string(rect.height()) + "+" +
           std::to_string(rect.x()) + "+" + std::to_string(rect.y());
}

// Children of a scroll area's viewport may lie anywhere: the area scrolls them into view.
bool scrolls_children(const QWidget& widget) {
    const auto* area = qobject_cast<const QAbstractScrollArea*>(widget.parentWidget());
    return area != nullptr && area->viewport() == &widget;
}

// Where a label's text does not fit its box, what it needs.
std::optional<QSize> cut_text(const QWidget& widget) {
    if (design::may_elide(widget)) {
        return std::nullopt;
    }
    const QSize size = widget.size();
    if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
        // Without text nothing can be cut, even where the size hint exceeds the box.
        if (label->text().isEmpty()) {
            return std::nullopt;
        }
        if (label->wordWrap()) {
            // Wrapped text takes the width it is given, so only the height can fall short: a
            // 200x30 box whose text needs 48 at width 200 gives 200x48.
            const int needed = label->heightForWidth(size.width());
            return needed > size.height() ? std::optional(QSize(size.width(), needed))
                                          : std::nullopt;
        }
        // Unwrapped text must fit both ways. The whole hint is returned, so one of its sides may
        // be smaller than the box.
        const QSize needed = label->sizeHint();
        return needed.width() > size.width() || needed.height() > size.height()
                   ? std::optional(needed)
                   : std::nullopt;
    }
    if (const auto* wrapped = qobject_cast<const design::TextLabel*>(&widget)) {
        if (wrapped->text().isEmpty()) {
            return std::nullopt;
        }
        const int needed = wrapped->heightForWidth(size.width());
        return needed > size.height() ? std::optional(QSize(size.width(), needed)) : std::nullopt;
    }
    if (const auto* tracked = qobject_cast<const design::TrackedText*>(&widget)) {
        const QSize needed = tracked->sizeHint();
        return needed.width() > size.width() || needed.height() > size.height()
                   ? std::optional(needed)
                   : std::nullopt;
    }
    // Other classes, buttons among them, are not measured, although text_of can name them.
    return std::nullopt;
}

// Where a layout gave a widget less than its own layout's least size.
std::optional<QSize> squeezed(const QWidget& widget) {
    const QLayout* layout = widget.layout();
    if (layout == nullptr || design::may_elide(widget)) {
        return std::nullopt;
    }
    const QSize least = layout->totalMinimumSize();
    // An Ignored policy lets a layout go below the least size in that direction, so that direction
    // yields no finding.
    const QSizePolicy policy = widget.sizePolicy();
    const bool short_width =
        policy.horizontalPolicy() != QSizePolicy::Ignored && least.width() > widget.width();
    int least_height = least.height();
    // The plain minimum may assume narrow, much wrapped content. With 90 as the minimum but 40
    // enough at the real width, 40 counts, and a box 50 high passes.
    if (layout->hasHeightForWidth()) {
        least_height = std::min(least_height, layout->totalHeightForWidth(widget.width()));
    }
    const bool short_height =
        policy.verticalPolicy() != QSizePolicy::Ignored && least_height > widget.height();
    return short_width || short_height ? std::optional(QSize(least.width(), least_height))
                                       : std::nullopt;
}

// root stays the same through the recursion: visibility is judged relative to it, so a root that
// is itself hidden does not hide its children from the check.
void walk(const QWidget& root, const QWidget& widget, std::vector<std::string>& findings) {
    std::vector<const QWidget*> shown;
    for (const QObject* object : widget.children()) {
        const auto* child = qobject_cast<const QWidget*>(object);
        // children() also holds layouts and other plain objects, which the cast drops. Child
        // windows are left out because their geometry is in screen coordinates and can't be
        // compared with this widget's rect.
        if (child == nullptr || child->isWindow() || !child->isVisibleTo(&root)) {
            continue;
        }
        shown.push_back(child);
    }
    const bool scrolls = scrolls_children(widget);
    const bool dialog_layer = qobject_cast<const design::DialogLayer*>(&widget) != nullptr;
    for (const QWidget* child : shown) {
        // A dialog sits on its card: without one the window's content shows around its texts.
        if (dialog_layer && dynamic_cast<const design::DialogCard*>(child) == nullptr) {
            findings.push_back(name_of(*child) + " lies on the dialog layer without a card");
        }
        // Both rects are in the parent's coordinates. In a parent 200 wide, a child at x 160 with
        // width 50 reaches 210 and is reported.
        if (!scrolls && !widget.rect().contains(child->geometry())) {
            findings.push_back(name_of(*child) + " lies outside its parent " + name_of(widget) +
                               ": " + box(child->geometry()) + " in " + box(widget.rect()));
        }
        if (const auto needed = cut_text(*child)) {
            findings.push_back(
                name_of(*child) + " is cut: its text needs " + std::to_string(needed->width()) +
                "x" + std::to_string(needed->height()) + ", its box is " + box(child->geometry()));
        }
        if (const auto least = squeezed(*child)) {
            findings.push_back(
                name_of(*child) + " is squeezed: it needs " + std::to_string(least->width()) + "x" +
                std::to_string(least->height()) + ", its box is " + box(child->geometry()));
        }
    }
    // Starting j after i tests each pair once. Boxes that merely touch do not intersect: one at x
    // 0 with width 100 and one at x 100 share no pixel. An empty widget covers nothing and is
    // passed over.
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (shown[i]->size().isEmpty() || design::is_overlay(*shown[i])) {
            continue;
        }
        for (std::size_t j = i + 1; j < shown.size(); ++j) {
            if (shown[j]->size().isEmpty() || design::is_overlay(*shown[j])) {
                continue;
            }
            if (shown[i]->geometry().intersects(shown[j]->geometry())) {
                findings.push_back(name_of(*shown[i]) + " " + box(shown[i]->geometry()) +
                                   " overlaps " + name_of(*shown[j]) + " " +
                                   box(shown[j]->geometry()));
            }
        }
    }
    for (const QWidget* child : shown) {
        walk(root, *child, findings);
    }
}

}  // namespace

std::vector<std::string> layout_findings(const QWidget& window) {
    std::vector<std::string> findings;
    // walk reports on children only, so the window's own text is tested here.
    if (const auto needed = cut_text(window)) {
        findings.push_back(name_of(window) + " is cut");
    }
    walk(window, window, findings);
    return findings;
}

std::vector<std::string> layout_findings_of_all_windows() {
    std::vector<std::string> findings;
    // Dialogs and popups that walk skipped as child windows turn up here as windows of their own,
    // if visible.
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible()) {
            continue;
        }
        for (const std::string& finding : layout_findings(*window)) {
            findings.push_back(name_of(*window) + ": " + finding);
        }
    }
    return findings;
}

}  // namespace vorlamen::layout_testing
