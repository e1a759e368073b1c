#pragma once

// What later parts of the item form plug into its frame. Every slot does nothing while empty:
// an empty key slot declines its key, an empty layer adds no widget, an empty lookup starts
// nothing.

#include <cstdint>
#include <functional>
#include <string>

#include "framework/foreground_task.h"

class QWidget;

namespace vorlamen::command::form {

struct ItemForm;

struct ItemFormHooks {
    // The save of ctrl-enter, the Save button and an Enter no list takes: true when handled.
    std::function<bool(ItemForm&)> save;
    std::function<bool(ItemForm&, std::uint8_t page, bool from_keyboard)> open_menu;
    // The Escape steps of the lists under the inputs, before the options panel: true when one
    // closed.
    std::function<bool(ItemForm&)> dismiss_rest;
    // Starts the icon lookup of `site`; the form keeps the task and drops it to abandon it.
    std::function<framework::ForegroundTask(ItemForm&, const std::string& site)> lookup_site_icon;
    // The phone country button's click.
    std::function<void(ItemForm&)> toggle_country_picker;

    // Widgets the frame places: each gets its parent and returns the widget or null.
    std::function<QWidget*(ItemForm&, QWidget* parent)> menu_layer;
    std::function<QWidget*(ItemForm&, QWidget* parent)> confirmation_layer;
    std::function<QWidget*(ItemForm&, QWidget* parent)> save_in_control;
    std::function<QWidget*(ItemForm&, QWidget* parent)> bulk_badge;
    std::function<QWidget*(ItemForm&, QWidget* parent)> bulk_subtitle;
    // The lists under inputs: the country list under the phone, the e-mail list under the user
    // name and e-mail, the address list under address line 1.
    std::function<QWidget*(ItemForm&, QWidget* parent)> country_list;
    std::function<QWidget*(ItemForm&, QWidget* parent)> email_list;
    std::function<QWidget*(ItemForm&, QWidget* parent)> address_list;
};

}  // namespace vorlamen::command::form
