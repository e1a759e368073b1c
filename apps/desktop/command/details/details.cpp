#include "command/details/details.h"

#include <algorithm>
#include <utility>

#include "base/i18n/translate.h"
#include "command/details/fields/revealed.h"
#include "platform/log.h"

namespace vorlamen::command::details {
namespace {

constexpr std::int64_t second_ns = 1'000'000'000;

// Whether the page reads the item's access list for its share count: an own item on the server
// that the user may share.
bool lists_sharing(const DetailsModel& m) {
    return m.account_role == 2 && !m.trashed && m.on_server && m.access == 2;
}

}  // namespace

const FieldRow* Details::selected() const noexcept {
    return selected_row < model.rows.size() ? &model.rows[selected_row] : nullptr;
}

const vault::SecretString* Details::revealed_text(const FieldRef& field) const noexcept {
    for (const RevealedValue& value : revealed) {
        if (value.field == field) {
            return &value.text;
        }
    }
    return nullptr;
}

bool Details::has_code_row() const noexcept {
    return std::any_of(model.rows.begin(), model.rows.end(),
                       [](const FieldRow& row) { return row.field == DetailField::Totp; });
}

std::string_view Details::key_context() const noexcept {
    return share_sheet || keep_sheet || keep_dialog ? "ItemShare" : "ItemDetails";
}

DetailField main_field(vault::ContentKind kind, bool has_password) noexcept {
    switch (kind) {
        case vault::ContentKind::Login:
            return has_password ? DetailField::Password : DetailField::Username;
        case vault::ContentKind::SecureNote:
            return DetailField::Note;
        case vault::ContentKind::CreditCard:
            return DetailField::CardNumber;
        case vault::ContentKind::Identity:
            return DetailField::FullName;
        case vault::ContentKind::ApiKey:
            return DetailField::ApiSecret;
        case vault::ContentKind::Account:
            return DetailField::Code;
        case vault::ContentKind::Wifi:
            return has_password ? DetailField::Password : DetailField::Ssid;
    }
    return DetailField::Username;
}

double scroll_offset_for_row(std::size_t index, double top, double height, double list_top,
                             double list_bottom, double offset, double rem,
                             double max_scroll) noexcept {
    if (index == 0) {
        return 0.0;
    }
    double result = offset;
    const double clear_bottom = list_bottom - 6.0 * rem;
    if (top + offset < list_top) {
        result = list_top - top;
    } else if (top + height + offset > clear_bottom) {
        result = clear_bottom - (top + height);
    }
    return std::clamp(result, -std::max(max_scroll, 0.0), 0.0);
}

std::vector<FooterButton> footer_buttons(const Details& details, const DetailsHooks& hooks,
                                         const FooterKeys& keys) {
    std::vector<FooterButton> buttons;
    if (const FieldRow* row = details.selected()) {
        const bool url = row->field == DetailField::Url;
        if (row->copyable) {
            buttons.push_back(
                {"copy",
                 url ? i18n::translate("command.openAndFill") : copy_label(row->label.view()),
                 "\u21B5", false});
            if (url) {
                buttons.push_back(
                    {"copy-site", copy_label(row->label.view()), keys.copy_field, false});
            }
        }
        if (row->concealed) {
            buttons.push_back({"reveal",
                               details.revealed_text(row->ref()) != nullptr
                                   ? i18n::translate("details.hide")
                                   : i18n::translate("details.reveal"),
                               {},
                               true});
        }
    }
    if (hooks.item_action_codes) {
        const auto codes = hooks.item_action_codes(details.model.action_flags());
        if (std::any_of(codes.begin(), codes.end(), [](std::uint8_t c) { return c != 3; })) {
            buttons.push_back(
                {"actions", i18n::translate("command.moreActions"), keys.open_actions, false});
        }
    }
    return buttons;
}

FocusTarget focus_when_top(const Details& details, bool focus_inside, bool on_closed_sheet_input,
                           bool share_row_menu_open) noexcept {
    if (focus_inside && !on_closed_sheet_input) {
        return FocusTarget::Stay;
    }
    if (!details.keep_dialog) {
        if (details.keep_sheet) {
            return details.keep_row_menu_open ? FocusTarget::SheetFocus : FocusTarget::KeepInput;
        }
        if (details.share_sheet) {
            return share_row_menu_open ? FocusTarget::SheetFocus : FocusTarget::ShareInput;
        }
        if (details.menu_open) {
            return FocusTarget::MenuFocus;
        }
        return FocusTarget::View;
    }
    if (details.keep_dialog->dialog && backup::needs_password(*details.keep_dialog->dialog)) {
        return FocusTarget::PasswordInput;
    }
    return FocusTarget::View;
}

DetailsController::DetailsController(DetailsSource source, DetailsHooks hooks, Emit send)
    : source_(std::move(source)), hooks_(std::move(hooks)), emit_(std::move(send)) {}

DetailsController::~DetailsController() {
    forget_secrets();
}

void DetailsController::go_back() {
    DetailsEvent event;
    event.tag = DetailsEventTag::GoBack;
    emit_(event);
}

bool DetailsController::open(const vault::ItemId& id) {
    ShareSummary summary = source_.share_summary ? source_.share_summary(id) : ShareSummary{};
    if (!source_.build_model) {
        return false;
    }
    auto model = source_.build_model(id, std::nullopt);
    if (!model) {
        if (model.error().first == ReadFailure::Failed) {
            platform::log_failure("could not read the item", model.error().second);
        }
        return false;
    }
    forget_secrets();
    details_ = Details{};
    details_.model = std::move(*model);
    details_.item_id = id;
    details_.share_summary = std::move(summary);
    details_.selected_row = details_.model.default_row;
    open_ = true;
    read_code_now();
    if (lists_sharing(details_.model) && hooks_.start_share_list_load) {
        hooks_.start_share_list_load();
    }
    return true;
}

bool DetailsController::refresh() {
    if (!open_ || !source_.build_model) {
        return false;
    }
    ShareSummary summary =
        source_.share_summary ? source_.share_summary(details_.item_id) : ShareSummary{};
    auto model = source_.build_model(details_.item_id, details_.kept_for);
    if (!model) {
        return false;
    }
    details_.share_summary = std::move(summary);
    const FieldRow* old = details_.selected();
    std::size_t selected = model->default_row;
    if (old != nullptr) {
        const FieldRef ref = old->ref();
        for (std::size_t i = 0; i < model->rows.size(); ++i) {
            if (model->rows[i].ref() == ref) {
                selected = i;
                break;
            }
        }
    }
    details_.selected_row = selected;
    details_.hovered_row.reset();
    // A revealed value stays only while its row is still concealed and its value unchanged.
    std::erase_if(details_.revealed, [&](const RevealedValue& value) {
        const bool concealed = std::any_of(
            model->rows.begin(), model->rows.end(),
            [&](const FieldRow& row) { return row.concealed && row.ref() == value.field; });
        if (!concealed || !source_.read_field) {
            return true;
        }
        const std::optional<FieldValue> current = source_.read_field(details_.item_id, value.field);
        return !current || !(current->text == value.text);
    });
    const bool had_code_row = details_.has_code_row();
    const bool listed_sharing = lists_sharing(details_.model);
    details_.model = std::move(*model);
    // An item opened before its first upload: its access list is read once it is on the server,
    // else the count would wait for it for as long as the page is open.
    if (!listed_sharing && lists_sharing(details_.model) && !details_.share_list &&
        hooks_.start_share_list_load) {
        hooks_.start_share_list_load();
    }
    if (details_.model.access != 2 && details_.share_sheet) {
        details_.share_sheet.reset();
        if (hooks_.close_share_sheet) {
            hooks_.close_share_sheet();
        }
    }
    if (details_.model.account_role != 0) {
        details_.keep_sheet.reset();
    }
    if (!details_.has_code_row()) {
        details_.code.reset();
    } else if (!had_code_row) {
        read_code_now();
    }
    return true;
}

void DetailsController::forget_secrets() noexcept {
    // SecretString wipes its whole buffer as it goes.
    details_.revealed.clear();
    details_.revealed.shrink_to_fit();
    details_.code.reset();
}

void DetailsController::read_code_now() {
    details_.code.reset();
    if (!details_.has_code_row() || !source_.read_code) {
        return;
    }
    std::optional<CurrentCode> code = source_.read_code(details_.item_id);
    if (!code) {
        return;
    }
    const std::int64_t now = source_.now_ns ? source_.now_ns() : 0;
    const std::int64_t left = std::max<std::int64_t>(code->seconds_left, 1);
    details_.code = ShownCode{std::move(*code), now + left * second_ns};
}

std::uint32_t DetailsController::code_seconds_left() const {
    if (!details_.code) {
        return 0;
    }
    const std::int64_t now = source_.now_ns ? source_.now_ns() : 0;
    const std::int64_t left = details_.code->expires_ns - now;
    if (left <= 0) {
        return 0;
    }
    // Rounded up: a code with 6.2 s left reads "7 s" as the one just read does.
    const std::int64_t seconds = (left + second_ns - 1) / second_ns;
    return static_cast<std::uint32_t>(
        std::min<std::int64_t>(seconds, details_.code->code.seconds_left));
}

bool DetailsController::renew_code() {
    if (!open_ || !details_.has_code_row()) {
        return false;
    }
    const std::int64_t now = source_.now_ns ? source_.now_ns() : 0;
    if (details_.code && now < details_.code->expires_ns) {
        return false;
    }
    read_code_now();
    return true;
}

void DetailsController::toggle_reveal() {
    const FieldRow* row = details_.selected();
    if (row == nullptr || !row->concealed) {
        return;
    }
    const FieldRef ref = row->ref();
    const auto found = std::find_if(details_.revealed.begin(), details_.revealed.end(),
                                    [&](const RevealedValue& v) { return v.field == ref; });
    if (found != details_.revealed.end()) {
        details_.revealed.erase(found);
        return;
    }
    if (!source_.read_field) {
        return;
    }
    std::optional<FieldValue> value = source_.read_field(details_.item_id, ref);
    if (!value) {
        return;
    }
    details_.revealed.push_back({ref, std::move(value->text)});
}

void DetailsController::select_row(std::size_t row) {
    if (row < details_.model.rows.size()) {
        details_.selected_row = row;
    }
}

void DetailsController::hover_row(std::optional<std::size_t> row) {
    details_.hovered_row = row;
}

void DetailsController::click_tag(std::size_t index) {
    if (index >= details_.model.tags.size()) {
        return;
    }
    DetailsEvent event;
    event.tag = DetailsEventTag::SearchTag;
    event.text = std::string(details_.model.tags[index].view());
    emit_(event);
}

void DetailsController::run_notice_action(const NoticeAction& action) {
    DetailsEvent event;
    switch (action.kind) {
        case NoticeAction::Kind::EditItem:
            event.tag = DetailsEventTag::Edit;
            emit_(event);
            return;
        case NoticeAction::Kind::EditField:
            event.tag = DetailsEventTag::EditField;
            event.field = action.field;
            emit_(event);
            return;
        case NoticeAction::Kind::Duplicate:
            event.tag = DetailsEventTag::Duplicate;
            event.item = details_.item_id;
            emit_(event);
            return;
        case NoticeAction::Kind::Unarchive:
            if (hooks_.toggle_archive) {
                hooks_.toggle_archive();
            }
            return;
        case NoticeAction::Kind::RestoreFromTrash:
            if (hooks_.restore_item_from_trash) {
                hooks_.restore_item_from_trash();
            }
            return;
        case NoticeAction::Kind::NewRecoveryCode:
            if (details_.model.account_role == 0 && details_.model.keep_hint != 0 &&
                hooks_.open_keep_dialog) {
                details_.keep_sheet.reset();
                hooks_.open_keep_dialog();
            }
            return;
        case NoticeAction::Kind::Leave:
            if (details_.model.owner_name && hooks_.open_keep_dialog) {
                hooks_.open_keep_dialog();
            }
            return;
    }
}

void DetailsController::click_footer(std::string_view id, bool from_keyboard) {
    const FieldRow* row = details_.selected();
    if (id == "copy" && row != nullptr) {
        activate(details_.selected_row);
    } else if (id == "copy-site" && row != nullptr && hooks_.copy_item_field) {
        hooks_.copy_item_field(row->ref());
    } else if (id == "reveal") {
        toggle_reveal();
    } else if (id == "actions") {
        const bool was_open = details_.menu_open;
        if (on_key(DetailsKey::OpenActions) == KeyAnswer::Handled && !was_open && !from_keyboard) {
            // A pointer click highlights no entry.
            details_.menu_selected.reset();
        }
    }
}

void DetailsController::activate(std::size_t row) {
    if (row >= details_.model.rows.size() || !details_.model.rows[row].copyable) {
        return;
    }
    details_.selected_row = row;
    if (hooks_.activate_row) {
        hooks_.activate_row(row);
        return;
    }
    const FieldRow& shown = details_.model.rows[row];
    if (shown.field == DetailField::Url) {
        if (hooks_.open_row_site) {
            hooks_.open_row_site(shown.index);
        }
    } else if (hooks_.copy_item_field) {
        hooks_.copy_item_field(shown.ref());
    }
}

bool DetailsController::overlay_open() const noexcept {
    return details_.confirm_trash || details_.removing_field || details_.menu_open ||
           details_.share_sheet || details_.keep_sheet || details_.keep_dialog.has_value();
}

bool DetailsController::offers(std::uint8_t code) const {
    if (!hooks_.item_action_codes) {
        return false;
    }
    const std::vector<std::uint8_t> codes = hooks_.item_action_codes(details_.model.action_flags());
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

KeyAnswer DetailsController::on_key(DetailsKey key) {
    const auto run = [](const auto& hook, auto&&... args) {
        if (!hook) {
            return KeyAnswer::Declined;
        }
        hook(std::forward<decltype(args)>(args)...);
        return KeyAnswer::Handled;
    };
    const auto event = [this](DetailsEventTag tag) {
        DetailsEvent e;
        e.tag = tag;
        emit_(e);
        return KeyAnswer::Handled;
    };
    const std::size_t count = details_.model.rows.size();
    const FieldRow* row = details_.selected();
    const DetailsModel& model = details_.model;
    switch (key) {
        case DetailsKey::Up:
            if (details_.share_sheet) {
                return run(hooks_.move_share_selection, -1);
            }
            if (details_.keep_sheet) {
                return run(hooks_.move_keep_selection, -1);
            }
            if (count == 0) {
                return KeyAnswer::Handled;
            }
            details_.selected_row =
                (std::min(details_.selected_row, count - 1) + count - 1) % count;
            return KeyAnswer::Handled;
        case DetailsKey::Down:
            if (details_.share_sheet) {
                return run(hooks_.move_share_selection, 1);
            }
            if (details_.keep_sheet) {
                return run(hooks_.move_keep_selection, 1);
            }
            if (count == 0) {
                return KeyAnswer::Handled;
            }
            details_.selected_row = (std::min(details_.selected_row, count - 1) + 1) % count;
            return KeyAnswer::Handled;
        case DetailsKey::Dismiss:
            if (details_.removing_field) {
                details_.removing_field.reset();
            } else if (details_.confirm_trash) {
                details_.confirm_trash = false;
            } else if (details_.keep_dialog) {
                if (!details_.keep_dialog->busy) {
                    return run(hooks_.close_keep_dialog);
                }
            } else if (details_.keep_sheet) {
                return details_.keep_row_menu_open ? run(hooks_.close_row_menu)
                                                   : run(hooks_.close_keep_sheet);
            } else if (details_.share_sheet && details_.share_sheet->menu &&
                       hooks_.close_share_menu) {
                hooks_.close_share_menu();
            } else if (details_.share_sheet) {
                details_.share_sheet.reset();
                if (hooks_.close_share_sheet) {
                    hooks_.close_share_sheet();
                }
            } else if (details_.menu_open) {
                details_.menu_open = false;
            } else {
                return event(DetailsEventTag::GoBack);
            }
            return KeyAnswer::Handled;
        case DetailsKey::CopySelected:
            if (details_.removing_field) {
                return run(hooks_.confirm_field_removal);
            }
            if (details_.confirm_trash) {
                return run(hooks_.trash_shown_item);
            }
            if (row != nullptr && row->field == DetailField::Url) {
                return run(hooks_.open_row_site, row->index);
            }
            if (row != nullptr && row->copyable) {
                return run(hooks_.copy_item_field, row->ref());
            }
            return KeyAnswer::Declined;
        case DetailsKey::CopyField:
            if (row != nullptr && row->copyable) {
                return run(hooks_.copy_item_field, row->ref());
            }
            return KeyAnswer::Declined;
        case DetailsKey::ToggleReveal:
            if (row == nullptr || !row->concealed) {
                return KeyAnswer::Declined;
            }
            toggle_reveal();
            return KeyAnswer::Handled;
        case DetailsKey::GoBack:
            return event(DetailsEventTag::GoBack);
        case DetailsKey::OpenActions: {
            if (details_.menu_open) {
                details_.menu_open = false;
                return KeyAnswer::Handled;
            }
            if (!hooks_.item_action_codes) {
                return KeyAnswer::Declined;
            }
            const auto codes = hooks_.item_action_codes(model.action_flags());
            if (std::none_of(codes.begin(), codes.end(), [](std::uint8_t c) { return c != 3; })) {
                return KeyAnswer::Declined;
            }
            details_.share_sheet.reset();
            details_.keep_sheet.reset();
            details_.menu_open = true;
            details_.menu_selected = 0;
            return KeyAnswer::Handled;
        }
        case DetailsKey::Edit:
            if (model.access >= 1 && !model.trashed && model.account_role == 2) {
                return event(DetailsEventTag::Edit);
            }
            return KeyAnswer::Declined;
        case DetailsKey::Fill: {
            if (!hooks_.copy_item_field || !source_.read_field) {
                return KeyAnswer::Declined;
            }
            const auto kind = static_cast<vault::ContentKind>(model.kind);
            const bool has_password =
                source_.read_field(details_.item_id, {DetailField::Password, 0}).has_value();
            hooks_.copy_item_field({main_field(kind, has_password), 0});
            return KeyAnswer::Handled;
        }
        case DetailsKey::ToggleFavorite:
            if (model.account_role != 2) {
                return KeyAnswer::Declined;
            }
            return run(hooks_.toggle_favorite);
        case DetailsKey::TogglePin:
            return event(DetailsEventTag::TogglePin);
        case DetailsKey::ToggleArchive:
            if (overlay_open() || !hooks_.toggle_archive || !offers(7)) {
                return KeyAnswer::Declined;
            }
            hooks_.toggle_archive();
            return KeyAnswer::Handled;
        case DetailsKey::Delete:
            // The removal asks about the selected field, the item or the trashed item itself.
            if (overlay_open() || !hooks_.request_field_removal) {
                return KeyAnswer::Declined;
            }
            hooks_.request_field_removal(row != nullptr ? row->ref() : FieldRef{});
            return KeyAnswer::Handled;
        case DetailsKey::Share:
            if (model.trashed) {
                return KeyAnswer::Declined;
            }
            return run(hooks_.toggle_share_sheet);
    }
    return KeyAnswer::Declined;
}

std::vector<std::uint8_t> DetailsController::menu_codes() const {
    if (!hooks_.item_action_codes) {
        return {};
    }
    std::vector<std::uint8_t> codes = hooks_.item_action_codes(details_.model.action_flags());
    std::erase(codes, std::uint8_t{3});
    return codes;
}

void DetailsController::run_menu_action(std::uint8_t code) {
    const auto close = [this] {
        details_.menu_open = false;
        details_.menu_selected.reset();
    };
    const auto emit_event = [this, &close](DetailsEventTag tag) {
        close();
        DetailsEvent event;
        event.tag = tag;
        event.item = details_.item_id;
        emit_(event);
    };
    switch (code) {
        case 1:
            emit_event(DetailsEventTag::Edit);
            return;
        case 2:
            close();
            (void)on_key(DetailsKey::Fill);
            return;
        case 3:
            close();
            if (hooks_.toggle_favorite) {
                hooks_.toggle_favorite();
            }
            return;
        case 4:
            close();
            if (hooks_.toggle_share_sheet) {
                hooks_.toggle_share_sheet();
            }
            return;
        case 5:
            if (details_.model.action_flags().move_rule == 0) {
                emit_event(DetailsEventTag::Move);
            }
            return;
        case 6:
            emit_event(DetailsEventTag::History);
            return;
        case 7:
            close();
            if (hooks_.toggle_archive) {
                hooks_.toggle_archive();
            }
            return;
        case 8:
            close();
            details_.confirm_trash = true;
            return;
        case 9:
            close();
            if (hooks_.restore_item_from_trash) {
                hooks_.restore_item_from_trash();
            }
            return;
        case 10:
            emit_event(DetailsEventTag::AskDeleteForGood);
            return;
        default:
            close();
            return;
    }
}

bool DetailsController::offers_favorite() const {
    return static_cast<bool>(hooks_.toggle_favorite) && offers(3);
}

bool DetailsController::click_favorite() {
    if (!offers_favorite()) {
        return false;
    }
    hooks_.toggle_favorite();
    return true;
}

void DetailsController::move_menu_selection(int step) {
    const std::size_t count = menu_codes().size();
    if (!details_.menu_open || count == 0) {
        return;
    }
    if (!details_.menu_selected || *details_.menu_selected >= count) {
        details_.menu_selected = step > 0 ? 0 : count - 1;
        return;
    }
    details_.menu_selected = step > 0 ? (*details_.menu_selected + 1) % count
                                      : (*details_.menu_selected + count - 1) % count;
}

}  // namespace vorlamen::command::details
