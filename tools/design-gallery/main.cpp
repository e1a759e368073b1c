// `design_gallery`: every design component in the states that matter, in one window, for
// screenshots and for pointer tests under a real display.
//
//   design_gallery [--screenshot FILE] [--list-elements] [--theme FILE] [--trace-menu]
//
// --screenshot writes the window as a PNG once it is laid out and exits; --list-elements prints
// "objectName x y width height" per named element (window coordinates) and exits; --theme
// starts with another theme file, as start-up would with the built-in one; --trace-menu prints
// "menu open=<level> selected=<item or ->" whenever the menus' hover model changes.

#include <QCommandLineParser>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <string>

#include "base/globals/standard_frame.h"
#include "design/app_assets.h"
#include "design/asset_licences.h"
#include "design/buttons.h"
#include "design/checkbox.h"
#include "design/chip_field.h"
#include "design/code_field.h"
#include "design/dialog_field.h"
#include "design/dialog_layer.h"
#include "design/field.h"
#include "design/field_checkbox.h"
#include "design/icon_pixmap.h"
#include "design/inputs/chip_text.h"
#include "design/keycap.h"
#include "design/kind_icon.h"
#include "design/kit/theme_set.h"
#include "design/menu.h"
#include "design/menu_hover.h"
#include "design/notice_bar.h"
#include "design/palette.h"
#include "design/progress_bar.h"
#include "design/segmented.h"
#include "design/shortcut_box.h"
#include "design/slider.h"
#include "design/start_up.h"
#include "design/switch.h"
#include "design/text_styles.h"
#include "design/tracked_text.h"
#include "framework/app_context.h"
#include "framework/application.h"
#include "platform/log.h"

namespace {

using namespace vorlamen;
using namespace vorlamen::design;

// Set once in main, before the gallery is built, and read by MenuDemo::render. Setting it later
// would miss any change that the menus report while they are being built.
bool trace_menu = false;

// Puts a column layout without margins on the box and returns it, so callers add to the layout and
// keep their own pointer to the box. The box owns the layout, and widgets added to it become
// children of the box. The box must not have a layout yet, because Qt refuses a second one.
QVBoxLayout* column_of(QWidget* box, int spacing = 12) {
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

// Wraps widgets in a new box that a column can take as one entry. The widgets may arrive without a
// parent: addWidget makes them children of the box, which then deletes them. The box itself has no
// parent until the caller adds it somewhere.
QWidget* row_of(std::initializer_list<QWidget*> widgets, int spacing = 12) {
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    for (QWidget* widget : widgets) {
        row->addWidget(widget);
    }
    // The stretch takes up the spare width at the right end, so the widgets stay together on the
    // left instead of being spread over the row.
    row->addStretch(1);
    return box;
}

QWidget* caption(framework::AppContext& context, const QString& text) {
    return section_title_text(text, kit::kit_color(context.globals(), "muted.foreground"));
}

// The gallery's menus: a main menu whose item 2 opens a submenu, kept by a hover model.
class MenuDemo final : public QWidget {
  public:
    // The pair {2, 1} ties item 2 of the main menu to menu level 1. Items are counted from 0
    // without the heading: "Open in browser" is 0, "Copy password" is 1 and "Move to space" is 2.
    // Moving entries in build_main means changing this pair and the fixed selection there too.
    explicit MenuDemo(framework::AppContext& context)
        : hover_(context.scheduler(), this, {{2, 1}}, true, [this] { render(); }) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        main_ = new menu::MenuView(context.globals(), build_main());
        main_->setFixedWidth(300);
        sub_ = new menu::MenuView(context.globals(), build_sub());
        sub_->setFixedWidth(220);
        // Top alignment lets the two menus differ in height without either being stretched or
        // centred against the other.
        row->addWidget(main_, 0, Qt::AlignTop);
        row->addWidget(sub_, 0, Qt::AlignTop);
        row->addStretch(1);
        // Comes last because a change in the hover model runs render, which fills both views. By
        // now both exist and sit in the row.
        hover_.set_open_menu(menu::main_menu);
    }

  private:
    // An action that does nothing but is not null. That is what separates the ordinary entries
    // from "Inactive item", which gets nullptr in the same place.
    static std::shared_ptr<std::function<void()>> act() {
        return std::make_shared<std::function<void()>>([] {});
    }

    // Builds the callback that carries pointer events from a view back to the hover model. The
    // level is captured by value, so one model can tell item 0 of the main menu from item 0 of the
    // submenu. The callback also keeps this, so it must not run after the demo is gone.
    std::shared_ptr<std::function<void(std::size_t, bool)>> hover_for(menu::MenuLevel level) {
        return std::make_shared<std::function<void(std::size_t, bool)>>(
            [this, level](std::size_t item, bool hovered) {
                hover_.hover_menu_item(level, item, hovered);
            });
    }

    // Builds the whole menu afresh from the current state of hover_. Nothing is patched in place:
    // render calls this again for each change and hands the result to the view.
    menu::Menu build_main() {
        using menu::MenuAccessory;
        menu::Menu m;
        m.id = "gallery-menu";
        m.on_hover = hover_for(menu::main_menu);
        if (hover_.open_level() == menu::main_menu) {
            m.selected = hover_.selection();
        } else {
            // While the submenu is open, the model's selection counts the submenu's items, so it
            // can't be used here. The row that leads to the submenu stays selected instead. With
            // the pointer on "Family", the submenu selects 1 and the main menu still selects 2.
            m.selected = 2;
        }
        m.entries.push_back(menu::Heading{QStringLiteral("Straße actions")});
        m.entries.push_back(
            menu::MenuItem{"Open in browser", std::nullopt, QString("icons/arrow-up-right.svg"),
                           std::nullopt, act(), menu::MenuTone::Primary,
                           MenuAccessory{MenuAccessory::Kind::Shortcut, {"ctrl", "k"}, {}}});
        m.entries.push_back(menu::MenuItem{"Copy password", QString("Clears in 90 seconds"),
                                           QString("icons/key-round.svg"), std::nullopt, act(),
                                           menu::MenuTone::Normal,
                                           MenuAccessory{MenuAccessory::Kind::Text, {}, "⌃C"}});
        m.entries.push_back(menu::MenuItem{
            "Move to space", std::nullopt, QString("icons/layers.svg"), std::nullopt, act(),
            menu::MenuTone::Normal, MenuAccessory{MenuAccessory::Kind::Submenu, {}, {}}});
        m.entries.push_back(menu::Separator{});
        // The tags are there on purpose. If a view ever treated its label as rich text, this row
        // would show a bold x instead of the literal characters.
        m.entries.push_back(menu::MenuItem{"<b>x</b>", std::nullopt, std::nullopt,
                                           QColor("#5FD6B8"), act(), menu::MenuTone::Normal,
                                           MenuAccessory{MenuAccessory::Kind::Dot, {}, {}}});
        m.entries.push_back(menu::MenuItem{
            "Help centre", std::nullopt, QString("icons/life-buoy.svg"), std::nullopt, act(),
            menu::MenuTone::Normal, MenuAccessory{MenuAccessory::Kind::External, {}, {}}});
        m.entries.push_back(menu::MenuItem{"Inactive item",
                                           std::nullopt,
                                           std::nullopt,
                                           std::nullopt,
                                           nullptr,
                                           menu::MenuTone::Normal,
                                           {}});
        m.entries.push_back(menu::MenuItem{"Delete item",
                                           std::nullopt,
                                           QString("icons/trash.svg"),
                                           std::nullopt,
                                           act(),
                                           menu::MenuTone::Danger,
                                           {}});
        m.entries.push_back(menu::Hints{{{"↵", "Open"}, {"esc", "Close"}}});
        return m;
    }

    // The submenu takes the model's selection only while level 1 is open. Otherwise it has none,
    // because the selection then counts items of the main menu.
    menu::Menu build_sub() {
        menu::Menu m;
        m.id = "gallery-submenu";
        m.on_hover = hover_for(1);
        m.selected = hover_.open_level() == 1 ? hover_.selection() : std::nullopt;
        m.entries.push_back(menu::Heading{QStringLiteral("Spaces")});
        m.entries.push_back(menu::MenuItem{"Personal",
                                           std::nullopt,
                                           std::nullopt,
                                           QColor("#FF705E"),
                                           act(),
                                           menu::MenuTone::Normal,
                                           {menu::MenuAccessory::Kind::Dot, {}, {}}});
        m.entries.push_back(menu::MenuItem{"Family",
                                           std::nullopt,
                                           std::nullopt,
                                           QColor("#8FB0FF"),
                                           act(),
                                           menu::MenuTone::Normal,
                                           {}});
        return m;
    }

    // The hover model's callback, and the one place where its state reaches the views. It traces
    // the state first, then rebuilds both menus from it, then shows or hides the submenu.
    void render() {
        if (trace_menu) {
            const auto selected = hover_.selection();
            std::printf("menu open=%d selected=%s\n", hover_.open_level(),
                        selected ? std::to_string(*selected).c_str() : "-");
            // Standard output is usually buffered in blocks when it goes to a pipe. Without the
            // flush, a test that reads the trace would get the lines late and in bunches.
            std::fflush(stdout);
        }
        // The model is constructed before the views, so this guards a call that comes while main_
        // is still null. The trace line above is printed even then.
        if (main_ == nullptr) {
            return;
        }
        main_->set_menu(build_main());
        sub_->set_menu(build_sub());
        // The submenu's content is renewed even when it is about to be hidden, so it is up to date
        // whenever level 1 opens.
        sub_->setVisible(hover_.open_level() == 1);
    }

    // The single source for open level and selection; the views hold no state of their own that
    // this class reads. It stands before the view pointers, so it is initialised first.
    menu::MenuHover hover_;
    menu::MenuView* main_ = nullptr;
    menu::MenuView* sub_ = nullptr;
};

// Makes a fixed-size stand-alone box with a dialog layer over it, to show how the layer looks at
// different sizes and with or without the standard frame. The layer is named after the box, so
// "frameless-90" also yields "frameless-90-layer" in the element list.
QWidget* framed_window(framework::AppContext& context, int width, int height, bool standard,
                       const QString& name) {
    auto* window = new QWidget;
    window->setObjectName(name);
    window->setFixedSize(width, height);
    // A plain child widget paints no background of its own unless this is set, and the strong
    // palette colour below would then not appear.
    window->setAutoFillBackground(true);
    QPalette colors = window->palette();
    colors.setColor(QPalette::Window, QColor("#FF705E"));
    window->setPalette(colors);
    if (standard) {
        register_standard_frame_window(window);
    }
    auto* layer = dialog_layer(context, window);
    layer->setObjectName(name + "-layer");
    auto* panel = new QWidget;
    // The panel is 120 by 40 unless the box is too small for it, in which case 20 pixels are kept
    // free in each direction. A 200 by 90 box gives min(120, 180) by min(40, 70), so 120 by 40;
    // the limit takes effect below 140 in width or 60 in height.
    panel->setFixedSize(std::min(120, width - 20), std::min(40, height - 20));
    panel->setAutoFillBackground(true);
    layer->layout()->addWidget(panel);
    return window;
}

// Stacks the gallery from top to bottom: three columns of components, a row of input components,
// the flags, the icons and the licences. It must run after start_design, since colours are looked
// up while the widgets are made. The returned window has no parent, so the caller has to delete
// it.
QWidget* build_gallery(framework::AppContext& context) {
    const auto& globals = context.globals();
    const palette::Palette& colors = palette::palette(globals);
    auto* window = new QWidget;
    window->setObjectName("gallery");
    window->setAutoFillBackground(true);
    auto* outer = new QVBoxLayout(window);
    outer->setContentsMargins(24, 24, 24, 24);
    outer->setSpacing(20);
    auto* columns = new QHBoxLayout;
    columns->setSpacing(32);
    // The row joins the outer layout before it has any content, so widgets added to it later
    // become children of the window straight away.
    outer->addLayout(columns);

    // Text and buttons.
    auto* first = new QWidget;
    first->setFixedWidth(400);
    auto* a = column_of(first);
    a->addWidget(view_heading(context, "Unlock the vault on this computer with its master password",
                              "The heading wraps at 324 px between single-spaced words."));
    a->addWidget(
        window_title_text(context, "Settings", QString("Window title with a description")));
    a->addWidget(dialog_title(context, "Delete this item?", std::nullopt));
    a->addWidget(error_text(context, "Wrong master password."));
    a->addWidget(muted_text(context, "<b>x</b> stays plain text"));
    a->addWidget(caption(context, "design_button kinds 0 / 1 / 2 / 7"));
    a->addWidget(
        dialog_button_row(design_button(context, "kind-0", "Cancel", DesignButtonKind::Secondary),
                          design_button(context, "kind-1", "Save", DesignButtonKind::Primary,
                                        std::string_view("icons/check.svg"))));
    // The second button's kind is given by its number. Braces may turn an integer into an enum
    // value like this only if the enum has a fixed underlying type.
    a->addWidget(
        dialog_button_row(design_button(context, "kind-2", "Delete", DesignButtonKind::Danger),
                          design_button(context, "kind-7", "Remove", DesignButtonKind{7},
                                        std::string_view("icons/trash.svg"))));
    a->addWidget(main_button(context, "main-enabled", "Continue", true));
    a->addWidget(main_button(context, "main-disabled", "Continue", false));
    a->addWidget(row_of({compact_button(context, "compact", "Export"),
                         compact_button(context, "compact-error", "Revoke", colors.error),
                         borderless_button(context, "borderless", "Skip")}));
    a->addWidget(footer_row(compact_button(context, "footer-cancel", "Cancel"),
                            compact_button(context, "footer-ok", "Import", colors.key)));
    // The counter picks both the hint kind and the text, so the texts must stay in the order of
    // the enum's values: kind 1 gets the long warning line. A higher bound needs another text, or
    // the list is indexed past its end.
    for (int kind = 0; kind < 4; ++kind) {
        a->addWidget(notice_line(context, HintKind(kind),
                                 QStringList{"An information line.",
                                             "A warning line that is long enough to wrap "
                                             "onto a second line under itself.",
                                             "A danger line.", "A success line."}[kind]));
    }
    a->addStretch(1);
    columns->addWidget(first);

    // Display components.
    auto* second = new QWidget;
    second->setFixedWidth(420);
    auto* b = column_of(second);
    // One handler is shared by all the notice buttons, since their clicks need no effect here.
    auto noop = std::make_shared<std::function<void(QMouseEvent*)>>([](QMouseEvent*) {});
    b->addWidget(new NoticeBarView(
        globals, NoticeBar{{{"notice-retry", "Retry", noop}, {"notice-hide", "Hide", noop}},
                           "notice-actions",
                           "Sync is paused: <b>x</b>",
                           "icons/info.svg",
                           kit::kit_color(globals, "info.background"),
                           false}));
    // The last value is what differs from the bar above: true here, for the state in which the
    // actions are greyed out. The fields are filled by position, so reordering the struct's
    // members would change these calls.
    b->addWidget(new NoticeBarView(globals, NoticeBar{{{"notice-busy-retry", "Retry", noop}},
                                                      "notice-disabled",
                                                      "Busy: the actions are greyed out",
                                                      "icons/triangle-alert.svg",
                                                      kit::kit_color(globals, "warning.background"),
                                                      true}));
    b->addWidget(new NoticeBarView(globals, NoticeBar{{},
                                                      "notice-plain",
                                                      "A notice without actions",
                                                      "icons/circle-check.svg",
                                                      kit::kit_color(globals, "success.background"),
                                                      false}));
    // The values cover both ends and a point between them. The number becomes part of the object
    // name, giving progress-0, progress-0.25 and progress-1 in the element list.
    for (float value : {0.0f, 0.25f, 1.0f}) {
        b->addWidget(new ProgressBarView(
            globals, ProgressBar{"progress-" + QString::number(value), "Import", value}));
    }
    b->addWidget(row_of(
        {new KeycapView(globals, Keycap{"K", false}),
         new KeycapView(globals, Keycap{"ctrl+k", false}),
         new KeycapView(globals, Keycap{"esc", true}), new KeycapView(globals, Keycap{"", false})},
        8));
    const std::vector<KeyPart> combo{{"Ctrl", false}, {"Shift", false}, {"\\", true}};
    b->addWidget(new ShortcutBoxView(
        globals, ShortcutBox{"shortcut-idle-empty", "Shortcut", {}, std::nullopt, {}}));
    b->addWidget(new ShortcutBoxView(
        globals,
        ShortcutBox{"shortcut-recording-empty", "Recording", {}, QString("Press keys"), {}}));
    b->addWidget(new ShortcutBoxView(globals, ShortcutBox{"shortcut-recording-two",
                                                          "Recording",
                                                          {{"Ctrl", false}, {"K", true}},
                                                          QString("Keep holding"),
                                                          {}}));
    b->addWidget(new ShortcutBoxView(
        globals, ShortcutBox{"shortcut-shown",
                             "Shortcut",
                             combo,
                             std::nullopt,
                             {compact_button(context, "shortcut-change", "Change")}}));
    auto* plain = new kit::TextInput;
    plain->setPlaceholderText("name@example.com");
    b->addWidget(new DialogFieldView(
        globals, DialogField{plain, std::pair{QString("A hint under the field"), false}, nullptr,
                             nullptr, "E-mail", false, false}));
    // Differs from the field above in two places: the flag paired with the message is true, which
    // makes it an error rather than a hint, and so is the field's own flag for invalid input.
    auto* invalid = new kit::TextInput;
    invalid->setText("not an address");
    b->addWidget(new DialogFieldView(
        globals, DialogField{invalid, std::pair{QString("Enter an e-mail address"), true}, nullptr,
                             nullptr, "<b>x</b>", true, false}));
    auto* secret = new kit::TextInput;
    // Named so that a pointer test can find the input itself in the element list, not just the
    // field around it.
    secret->setObjectName("gallery-password");
    secret->setText("correct horse");
    auto* masked = new DialogFieldView(
        globals, DialogField{secret, std::nullopt, nullptr, nullptr, "Password", false, true});
    b->addWidget(masked);
    b->addStretch(1);
    columns->addWidget(second);

    // Menus, tiles, dialog layers.
    auto* third = new QWidget;
    third->setFixedWidth(560);
    auto* c = column_of(third);
    c->addWidget(new MenuDemo(context));
    auto* tiles = new QWidget;
    auto* grid = new QGridLayout(tiles);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(8);
    // Each kind takes one column and appears twice, with the last flag true in row 0 and false in
    // row 1, so the two forms can be compared one above the other.
    for (int kind = 0; kind < 7; ++kind) {
        grid->addWidget(new kind_icon::KindIconView(
                            globals, {std::nullopt, std::nullopt, vault::ContentKind(kind), true}),
                        0, kind);
        grid->addWidget(new kind_icon::KindIconView(
                            globals, {std::nullopt, std::nullopt, vault::ContentKind(kind), false}),
                        1, kind);
    }
    // Brands continue below the kinds, seven to a row. Brands 0 to 6 fill row 2 and 7 to 9 start
    // row 3; brand 8, for example, lands at 2 + 8 / 7 = 3 and 8 % 7 = 1.
    for (int brand = 0; brand < 10; ++brand) {
        grid->addWidget(
            new kind_icon::KindIconView(globals, {std::nullopt, vault::CardBrand(brand),
                                                  vault::ContentKind::CreditCard, true}),
            2 + brand / 7, brand % 7);
    }
    QImage site(36, 36, QImage::Format_ARGB32);
    // A QImage made from a size and a format starts with uninitialised pixels, so it has to be
    // filled before it is shown.
    site.fill(QColor("#8FB0FF"));
    // An image, a brand and a kind are all set here, so the tile shows what the view does when it
    // has every source to choose from. Column 4 keeps it apart from the last brands, which end at
    // column 2.
    grid->addWidget(new kind_icon::KindIconView(globals, {site, vault::CardBrand::Visa,
                                                          vault::ContentKind::CreditCard, true}),
                    3, 4);
    c->addWidget(tiles);
    c->addWidget(row_of({framed_window(context, 200, 90, false, "frameless-90"),
                         framed_window(context, 200, 120, true, "standard-frame")}));
    c->addWidget(framed_window(context, 400, 270, false, "frameless-large"));
    c->addStretch(1);
    columns->addWidget(third);
    columns->addStretch(1);

    // Input components.
    auto* inputs = new QWidget;
    auto* input_columns = new QHBoxLayout(inputs);
    input_columns->setContentsMargins(0, 0, 0, 0);
    input_columns->setSpacing(32);
    auto* fields = new QWidget;
    fields->setFixedWidth(420);
    auto* d = column_of(fields);
    auto* email = new kit::TextInput;
    email->setPlaceholderText("name@example.com");
    d->addWidget(field::labelled_field(globals, "E-mail", {email, nullptr, "email"}, false));
    auto* password = new kit::TextInput;
    password->setText("correct horse");
    d->addWidget(field::labelled_field(globals, "Master password",
                                       {password, nullptr, "password", false, false, true}, false));
    auto* wrong = new kit::TextInput;
    wrong->setText("not an address");
    d->addWidget(field::labelled_field(globals, "E-mail (invalid)", {wrong, nullptr, "email-bad"},
                                       true, error_text(context, "Enter an e-mail address.")));
    // Compared with the password field above, only the fifth value changes: it disables the field,
    // while the sixth masks the text in both.
    auto* off = new kit::TextInput;
    off->setText("disabled");
    d->addWidget(field::labelled_field(globals, "Disabled, masked",
                                       {off, nullptr, "disabled", false, true, true}, false));
    // Static because the view is given a pointer to the state and lives on after this function
    // returns; a local would leave it dangling. The state is therefore shared by every call, and a
    // second gallery would insert the digits into it again.
    static CodeState code(6);
    static_cast<void>(insert_code_digits(code, std::nullopt, "123"));
    d->addWidget(caption(context, "code field, 3 of 6 digits"));
    auto* code_view = new CodeFieldView(context, {&code, false});
    code_view->setObjectName("code-field");
    d->addWidget(code_view);
    // A state of its own, so the invalid field doesn't share its digits with the one above.
    static CodeState bad_code(6);
    static_cast<void>(insert_code_digits(bad_code, std::nullopt, "98"));
    d->addWidget(new CodeFieldView(context, {&bad_code, true}));
    d->addStretch(1);
    input_columns->addWidget(fields);

    auto* toggles = new QWidget;
    toggles->setFixedWidth(360);
    auto* e = column_of(toggles);
    // This is the checkbox from the field namespace. The unqualified CheckboxView further down is
    // a different class with its options in another order, so their initialisers can't be swapped.
    e->addWidget(new field::CheckboxView(
        globals, {"terms",
                  "I understand that nobody can reset the master password for me, so I keep it "
                  "somewhere safe.",
                  [](bool) {}, true}));
    e->addWidget(
        new field::CheckboxView(globals, {"terms-off", "Send me news", [](bool) {}, false}));
    e->addWidget(new CheckboxView(globals, {true, [](bool) {}, "Symbols", "checkbox-on", true}));
    e->addWidget(new CheckboxView(globals, {true, [](bool) {}, "Digits", "checkbox-off", false}));
    e->addWidget(new CheckboxView(
        globals, {true, [](bool) {}, "Disabled", "checkbox-disabled", true, true}));
    e->addWidget(
        row_of({new SwitchView(globals, {[](bool) {}, "On", "switch-on", true}),
                new SwitchView(globals, {[](bool) {}, "Off", "switch-off", false}),
                new SwitchView(globals, {{}, "Disabled", "switch-disabled", true, true})}));
    // Static for the same reason as the code states: the slider is handed its address.
    static SliderState length(8, 64, 1, 20);
    auto* slider = new SliderView(globals, {true, "Length", &length, std::nullopt});
    slider->setObjectName("length-slider");
    e->addWidget(slider);
    // The second control has indexes 0 to 2 but is given 9, which matches none of its segments. It
    // stands for the state with nothing selected.
    e->addWidget(row_of({new SegmentedView(globals, {{{"Random"}, {"Words"}}, "style", 0, {}}),
                         new SegmentedView(globals, {{{"A"}, {"B"}, {"C"}}, "none", 9, {}})}));
    // What the owner does with typed text: finished pieces, cleaned, become chips.
    const ChipText typed = split_chip_text("ana@example.com, d");
    std::vector<Chip> chips;
    // The pieces belong to typed, which must therefore stay alive during the loop. Each one is
    // copied into a QString with its explicit length, because a string_view need not end in a null
    // character.
    for (const std::string_view piece : typed.finished) {
        // Without this check an empty piece would become a blank chip.
        if (!piece.empty()) {
            chips.push_back(
                {QString::fromUtf8(piece.data(), static_cast<qsizetype>(piece.size()))});
        }
    }
    // The flag marks the chip as a bad entry, so one field shows both kinds of chip. The tags
    // again check that text is shown literally.
    chips.push_back({"<b>bad</b>", true});
    auto* chip_input = new kit::TextInput;
    // The text not yet finished by a separator goes back into the input, so the field shows chips
    // and half-typed text side by side.
    chip_input->setText(QString::fromStdString(typed.rest));
    e->addWidget(new ChipFieldView(globals, {chips, "invitees", chip_input, [](std::size_t) {},
                                             [] {}, std::nullopt, false, false, true}));
    e->addWidget(new ChipFieldView(globals, {{{"bia@example.com"}},
                                             "invitees-disabled",
                                             new kit::TextInput,
                                             [](std::size_t) {},
                                             {},
                                             std::nullopt,
                                             false,
                                             true,
                                             false}));
    e->addStretch(1);
    input_columns->addWidget(toggles);
    input_columns->addStretch(1);
    outer->addWidget(inputs);

    // Every flag and icon, and the licences.
    auto* flags = new QWidget;
    auto* flag_grid = new QGridLayout(flags);
    flag_grid->setContentsMargins(0, 0, 0, 0);
    flag_grid->setSpacing(4);
    int index = 0;
    for (const std::string& path : app_assets().list("flags/")) {
        // Flags keep the colours of their own artwork, while the icons below are tinted with the
        // theme's foreground colour.
        auto* flag = new IconView(path, 30, {}, IconView::Look::OwnColors);
        // Fills rows of 35 from the left: index 36 goes to row 1, column 1.
        flag_grid->addWidget(flag, index / 35, index % 35);
        ++index;
    }
    outer->addWidget(caption(context, "245 flags"));
    outer->addWidget(flags);
    auto* icons = new QWidget;
    auto* icon_grid = new QGridLayout(icons);
    icon_grid->setContentsMargins(0, 0, 0, 0);
    icon_grid->setSpacing(10);
    // The counter is shared with the flags. Without the reset the icons would start in a later row
    // and perhaps in the middle of it.
    index = 0;
    for (const std::string& path : app_assets().list("icons/")) {
        icon_grid->addWidget(new IconView(path, 24, kit::kit_color(globals, "foreground")),
                             0 + index / 34, index % 34);
        ++index;
    }
    outer->addWidget(caption(context, "67 icons"));
    outer->addWidget(icons);
    QStringList lines;
    for (const AssetLicence& licence : asset_licences()) {
        // Name, version and licence are passed with their sizes, so none of them has to end in a
        // null character.
        lines << QString::fromUtf8(licence.name.data(), licence.name.size()) + " " +
                     QString::fromUtf8(licence.version.data(), licence.version.size()) + " — " +
                     QString::fromUtf8(licence.licence.data(), licence.licence.size());
    }
    outer->addWidget(muted_text(context, lines.join("    ")));
    return window;
}

// Walks all descendants, not just direct children, and leaves out the window itself. Hidden
// widgets are listed too, so a submenu that isn't showing can still appear if it has a name.
void list_elements(QWidget* window) {
    for (QWidget* child : window->findChildren<QWidget*>()) {
        // Names that begin with "qt_" are ones Qt gives to its own inner widgets, which are of no
        // use to a test.
        if (child->objectName().isEmpty() || child->objectName().startsWith("qt_")) {
            continue;
        }
        // A widget's own position is relative to its parent. mapTo adds up the offsets through all
        // the parents, which gives window coordinates.
        const QPoint at = child->mapTo(window, QPoint(0, 0));
        std::printf("%s %d %d %d %d\n", child->objectName().toUtf8().constData(), at.x(), at.y(),
                    child->width(), child->height());
    }
}

}  // namespace

int main(int argc, char** argv) {
    framework::Application app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"screenshot", "Write the window to FILE (PNG) and exit.", "FILE"});
    parser.addOption({"list-elements", "Print each named element's geometry and exit."});
    parser.addOption({"theme", "Start with the theme file FILE.", "FILE"});
    parser.addOption({"trace-menu", "Print the menus' hover state on every change."});
    // Handles --help and unknown options itself by printing a message and ending the program, so
    // nothing below runs in those cases.
    parser.process(app);

    framework::AppContext context(app);
    trace_menu = parser.isSet("trace-menu");
    // The theme has to be in place before build_gallery, which reads its colours as it goes. A
    // file that can't be opened ends the program with a failure code before any window exists.
    if (parser.isSet("theme")) {
        QFile file(parser.value("theme"));
        if (!file.open(QIODevice::ReadOnly)) {
            platform::log_failure("can't read the theme file", file.errorString().toStdString());
            return EXIT_FAILURE;
        }
        const std::string text = file.readAll().toStdString();
        start_design(context, text);
    } else {
        start_design(context);
    }

    QWidget* gallery = build_gallery(context);
    gallery->setWindowTitle("design gallery");
    gallery->show();
    // Twice: wrapped labels know their height once they have a width.
    for (int pass = 0; pass < 3; ++pass) {
        gallery->adjustSize();
        // Lets Qt deliver the pending layout and resize events, so that the next adjustSize works
        // from size hints that match the new widths.
        QCoreApplication::processEvents();
    }

    // Listed and grabbed once the window system shows the window.
    QTimer exposed;
    // Without either option the timer never starts and the gallery stays open for use by hand.
    // With both, the list is printed first and the screenshot follows.
    if (parser.isSet("screenshot") || parser.isSet("list-elements")) {
        // Capturing by reference works because the callback runs only inside app.exec below, while
        // these locals are still alive.
        QObject::connect(&exposed, &QTimer::timeout, &app, [&] {
            // Being shown is not the same as being on screen: the native window may not exist yet
            // or may not be exposed. The timer simply tries again at its next tick, 20 ms later.
            if (gallery->windowHandle() == nullptr || !gallery->windowHandle()->isExposed()) {
                return;
            }
            // Stopped before the work starts, so the list and the screenshot are made only once.
            exposed.stop();
            if (parser.isSet("list-elements")) {
                list_elements(gallery);
            }
            if (parser.isSet("screenshot")) {
                // The picture is taken at the screen's scale, so at a device pixel ratio of 2 it
                // has twice as many pixels each way as the geometry that list_elements prints.
                if (!gallery->grab().save(parser.value("screenshot"), "PNG")) {
                    platform::log_failure("can't write the screenshot",
                                          parser.value("screenshot").toStdString());
                    app.exit(EXIT_FAILURE);
                    // Leaves before quit, which would ask for exit code 0. The failure code
                    // reaches the caller through the result of app.exec.
                    return;
                }
            }
            app.quit();
        });
        exposed.start(20);
    }
    const int result = app.exec();
    // The gallery has no parent to delete it. It goes here, while the context and the application
    // that its widgets were built on still exist; both are destroyed only when main returns.
    delete gallery;
    return result;
}
