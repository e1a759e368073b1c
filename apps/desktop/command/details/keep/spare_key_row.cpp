/*
 * Builds the checkbox and its hint as one parentless-safe column: the checkbox view on top, the
 * hint line indented below it, both children of the returned row. The three object names all
 * derive from `id`: the row gets "-row", the hint "-hint", and the checkbox takes `id` itself.
 */
#include "command/details/keep/spare_key_row.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <utility>

#include "design/checkbox.h"
#include "design/palette.h"
#include "design/tracked_text.h"

namespace vorlamen::command::details {

QWidget* spare_key_row(const framework::AppGlobals& globals, const QString& id,
                       account::keepers::CodeKind kind, bool checked, const QString& label,
                       const QString& hint,
                       std::function<void(account::keepers::CodeKind, bool)> click,
                       QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setObjectName(id + QStringLiteral("-row"));
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(0);
    design::Checkbox box;
    box.id = id;
    box.label = label;
    box.checked = checked;
    // `kind` is captured by value and `click` is moved in, so the handler needs nothing from this
    // call once it has returned. An empty `click` is allowed and makes a click report nothing.
    box.on_click = [kind, click = std::move(click)](bool ticked) {
        if (click) {
            click(kind, ticked);
        }
    };
    column->addWidget(new design::CheckboxView(globals, std::move(box), row));
    // Under the label, not under the box.
    auto* line =
        new design::TextLabel(hint,
                              {.family = QStringLiteral("Rubik"),
                               .size_px = 12,
                               .weight = 400,
                               .line_height = 16,
                               .color = design::palette::palette(globals).subtle_foreground},
                              row);
    line->setObjectName(id + QStringLiteral("-hint"));
    auto* indent = new QHBoxLayout;
    // The left margin adds the box's width and the ring's overhang on both of its sides.
    indent->setContentsMargins(
        static_cast<int>(design::checkbox_box + 2 * design::checkbox_ring_overhang), 0, 0, 0);
    indent->addWidget(line);
    column->addLayout(indent);
    return row;
}

}  // namespace vorlamen::command::details
