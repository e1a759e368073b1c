#include "command/details/copy_field.h"

#include "account/accounts.h"
#include "base/globals/globals.h"
#include "base/i18n/translate.h"
#include "command/details/details.h"
#include "command/details/details_source.h"
#include "command/window/command_window_view.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "session/session.h"
#include "shared/forward/hide_app.h"
#include "vault/base/unicode.h"
#include "vault/store/items.h"
#include "window/toast.h"

namespace vorlamen::command::details {

namespace {

sync::SharedVault* session_vault(const framework::AppContext& context) {
    const Session* session = context.globals().find<Session>();
    return session != nullptr ? session->vault.get() : nullptr;
}

QString qt_text(const std::string& text) {
    return QString::fromStdString(text);
}

// What a copy ends with once the clipboard has the value: the use, the row's mark and the toast.
CopyOutcome finish_list_copy(CommandWindowView& window, framework::AppContext& context,
                             const vault::ItemId& id, CopiedMark::What what,
                             const std::string& title, bool secret) {
    record_item_use(context, id);
    QPointer<CommandWindowView> host(&window);
    mark_copied(window.record(), context.scheduler(), &window, CopiedMark{what, id}, [host] {
        if (!host.isNull()) {
            host->redraw();
        }
    });
    show_copied_toast(window, context, qt_text(title), secret);
    return CopyOutcome::Copied;
}

CopyOutcome refused(CommandWindowView& window, framework::AppContext& context) {
    vorlamen::window::show_toast(qt_text(i18n::translate("errors.internal")), std::nullopt, &window,
                                 context);
    return CopyOutcome::Refused;
}

}  // namespace

std::string copied_toast_text(DetailField field, std::span<const vault::CustomField> custom,
                              std::size_t index) {
    if (field == DetailField::Custom) {
        const std::string_view label = index < custom.size() ? custom[index].label.view() : "";
        return i18n::translate("details.copied.custom", {{"field", label}});
    }
    // Built only from our own key table, never from item data.
    const std::string key = "details.copied." + std::string(detail_field_key(field));
    return std::string(
        i18n::translate_with_fallback(std::nullopt, i18n::current_locale(), key).value_or(key));
}

bool copy_is_secret(DetailField field, bool concealed) noexcept {
    return field == DetailField::Totp || field == DetailField::Notes ||
           field == DetailField::Note || concealed;
}

std::optional<std::string> copied_toast_detail(const framework::AppGlobals& globals, bool secret) {
    if (!secret || !clears_clipboard(globals)) {
        return std::nullopt;
    }
    const std::string seconds = std::to_string(clipboard_clear_delay.count());
    return i18n::translate("details.clearsIn", {{"seconds", seconds}});
}

void record_item_use(framework::AppContext& context, const vault::ItemId& id) {
    const std::shared_ptr<sync::AccountService> service = account_service(context.globals());
    if (service == nullptr) {
        return;
    }
    if (auto written = service->add_item_use(id, platform::now_millis()); !written) {
        platform::log_failure("could not save usage.json", written.error().message());
    }
}

std::optional<FieldValue> read_field_value(framework::AppContext& context, const vault::ItemId& id,
                                           const FieldRef& field) {
    sync::SharedVault* vault = session_vault(context);
    if (vault == nullptr) {
        return std::nullopt;
    }
    auto guard = vault->lock();
    if (!guard) {
        return std::nullopt;
    }
    auto item = vault::read_item(guard->store(), id);
    if (!item) {
        return std::nullopt;
    }
    return field_display_value(*item, field.field, field.index);
}

CopyOutcome copy_entry_main_field(CommandWindowView& window, framework::AppContext& context,
                                  const vault::ItemId& id, const CopyPorts& ports) {
    std::optional<FieldValue> value;
    DetailField field = DetailField::Username;
    {
        sync::SharedVault* vault = session_vault(context);
        if (vault == nullptr) {
            return CopyOutcome::Nothing;
        }
        auto guard = vault->lock();
        if (!guard) {
            return CopyOutcome::Nothing;
        }
        auto trashed = vault::item_trashed_at(guard->store(), id);
        if (!trashed || trashed->has_value()) {
            return CopyOutcome::Nothing;
        }
        auto item = vault::read_item(guard->store(), id);
        if (!item) {
            return CopyOutcome::Nothing;
        }
        const vault::ContentKind kind = item->content.kind();
        field = main_field(kind, true);
        value = field_display_value(*item, field, 0);
        if (!value && field == DetailField::Password) {
            field = main_field(kind, false);
            value = field_display_value(*item, field, 0);
        }
    }
    if (!value) {
        return CopyOutcome::Nothing;
    }
    const bool secret = copy_is_secret(field, value->concealed);
    const std::string title = copied_toast_text(field, {}, 0);
    if (!copy_to_clipboard(context, ports.port(), std::move(value->text), secret)) {
        return refused(window, context);
    }
    return finish_list_copy(window, context, id, CopiedMark::What::Field, title, secret);
}

CopyOutcome copy_entry_code(CommandWindowView& window, framework::AppContext& context,
                            const vault::ItemId& id, const CopyPorts& ports) {
    sync::SharedVault* vault = session_vault(context);
    if (vault == nullptr) {
        return CopyOutcome::Nothing;
    }
    std::optional<CurrentCode> code = read_current_code(*vault, id, platform::system_clock());
    if (!code) {
        return CopyOutcome::Nothing;
    }
    if (!copy_to_clipboard(context, ports.port(), std::move(code->code), true)) {
        return refused(window, context);
    }
    return finish_list_copy(window, context, id, CopiedMark::What::Code,
                            i18n::translate("details.copied.totp"), true);
}

bool show_copied_toast(CommandWindowView& window, framework::AppContext& context,
                       const QString& title, bool secret) {
    std::optional<QString> detail;
    if (auto text = copied_toast_detail(context.globals(), secret)) {
        detail = qt_text(*text);
    }
    if (!vorlamen::window::show_toast(title, detail, &window, context)) {
        return false;
    }
    window.record().pending_task.cancel();
    hide_app(context);
    return true;
}

std::optional<CopiedText> copy_item_field(CommandWindowView& window, framework::AppContext& context,
                                          const vault::ItemId& id, const FieldRef& field,
                                          const CopyPorts& ports) {
    sync::SharedVault* vault = session_vault(context);
    if (vault == nullptr) {
        return std::nullopt;
    }
    vault::SecretString value;
    bool secret = false;
    if (field.field == DetailField::Totp) {
        std::optional<CurrentCode> code = read_current_code(*vault, id, platform::system_clock());
        if (!code) {
            return std::nullopt;
        }
        value = std::move(code->code);
        secret = true;
    } else {
        std::optional<FieldValue> read = read_field_value(context, id, field);
        if (!read) {
            return std::nullopt;
        }
        secret = copy_is_secret(field.field, read->concealed);
        value = std::move(read->text);
    }
    std::string title;
    {
        auto guard = vault->lock();
        if (!guard) {
            return std::nullopt;
        }
        auto item = vault::read_item(guard->store(), id);
        if (!item) {
            return std::nullopt;
        }
        title = copied_toast_text(field.field, item->fields, field.index);
    }
    if (!copy_to_clipboard(context, ports.port(), std::move(value), secret)) {
        refused(window, context);
        return std::nullopt;
    }
    record_item_use(context, id);
    return CopiedText{std::move(title), copied_toast_detail(context.globals(), secret)};
}

std::optional<vault::Url> website_row_address(std::string_view text) {
    const std::string_view trimmed = vault::trim(text);
    if (trimmed.empty()) {
        return std::nullopt;
    }
    vault::SecretString address;
    if (trimmed.find("://") == std::string_view::npos) {
        address.append("https://");
    }
    address.append(trimmed);
    auto url = vault::parse_url(address.view());
    if (!url || (url->scheme != "http" && url->scheme != "https")) {
        return std::nullopt;
    }
    return std::move(*url);
}

}  // namespace vorlamen::command::details
