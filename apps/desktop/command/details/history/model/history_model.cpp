/*
 * Turns vault items and version metadata into the rows, texts and field marks the history shows,
 * and builds the item a restore saves. Rows carry only a kind and an index, so the caller looks up
 * the matching version or password and passes its data to the text builders. A version is compared
 * with the current item through display values, except for the one-time code, which is compared by
 * its stored record. No state is kept between calls, but dates depend on the local time zone and,
 * in the short overload, on the current locale.
 */
#include "command/details/history/model/history_model.h"

#include <array>
#include <ctime>
#include <limits>
#include <optional>

#include "base/i18n/locale.h"
#include "base/i18n/translate.h"
#include "command/details/fields/field_values.h"

namespace vorlamen::command::details {
namespace {

// Null both for an item that is not a login and for a login without a one-time code, so callers
// treat the two alike.
const vault::TotpRecord* totp_of(const vault::Item& item) {
    const vault::Login* login = item.content.login();
    return login != nullptr && login->totp ? &*login->totp : nullptr;
}

bool same_totp(const vault::Item& a, const vault::Item& b) {
    const vault::TotpRecord* x = totp_of(a);
    const vault::TotpRecord* y = totp_of(b);
    // With a null on either side the pointers are equal only if both are null: no code in either
    // item counts as the same, a code in just one as a change.
    if (x == nullptr || y == nullptr) {
        return x == y;
    }
    return *x == *y;
}

bool same_value(const vault::Item& a, const vault::Item& b, const FieldRow& row) {
    // Both values wipe themselves when they go.
    const std::optional<FieldValue> x = field_display_value(a, row.field, row.index);
    // The version's row index is used on the current item too, so repeated fields are matched by
    // position, not by content.
    const std::optional<FieldValue> y = field_display_value(b, row.field, row.index);
    if (!x || !y) {
        return x.has_value() == y.has_value();
    }
    return x->text == y->text;
}

// ⌊ms ÷ 1000⌋, so that times before 1970 fall in the second before.
std::int64_t floor_seconds(std::int64_t ms) {
    // Division truncates toward zero, so a negative remainder means the quotient is one too high:
    // -1 ms gives 0 and becomes -1, while -1000 ms leaves no remainder and stays -1.
    const std::int64_t seconds = ms / 1000;
    return ms % 1000 < 0 ? seconds - 1 : seconds;
}

}  // namespace

std::vector<HistoryRow> history_rows(VersionsState state, std::size_t versions,
                                     std::size_t previous) {
    std::vector<HistoryRow> rows;
    // The count of versions is ignored until they are loaded, while previous passwords are listed
    // in every state. Loaded with 2 versions and 1 password gives Current, Version 0, Version 1,
    // PreviousPassword 0.
    const std::size_t shown = state == VersionsState::Loaded ? versions : 0;
    rows.reserve(1 + shown + previous);
    rows.push_back({HistoryRow::Kind::Current, 0});
    for (std::size_t i = 0; i < shown; ++i) {
        rows.push_back({HistoryRow::Kind::Version, i});
    }
    for (std::size_t i = 0; i < previous; ++i) {
        rows.push_back({HistoryRow::Kind::PreviousPassword, i});
    }
    return rows;
}

HistoryRowText current_row_text(std::int64_t updated_at) {
    return {i18n::translate("history.current"),
            i18n::translate("history.changedOn", {{"date", format_short_date_time(updated_at)}}),
            false, false};
}

HistoryRowText version_row_text(std::uint64_t version, std::int64_t replaced_at, bool conflict) {
    HistoryRowText text;
    text.title = i18n::translate("item.historyVersion", {{"version", std::to_string(version)}});
    // A conflict shows no date, so `replaced_at` goes unused for it.
    if (conflict) {
        text.detail = i18n::translate("item.historyConflict");
        text.warning = true;
    } else {
        text.detail = i18n::translate("item.historyReplaced",
                                      {{"date", format_short_date_time(replaced_at)}});
    }
    return text;
}

HistoryRowText previous_password_row_text(std::int64_t replaced_at) {
    return {std::string(history_mask),
            i18n::translate("item.replacedOn", {{"date", local_date(replaced_at)}}), false, true};
}

std::vector<ChangedRow> version_changed_rows(const vault::Item& version, const vault::Item& current,
                                             std::string_view region) {
    // The rows come from the version alone, so a field that only the current item has gets no row
    // and no mark.
    std::vector<FieldRow> rows = item_summary_rows(version, region);
    std::vector<ChangedRow> out;
    out.reserve(rows.size());
    for (FieldRow& row : rows) {
        const bool code = row.field == DetailField::Totp;
        const bool changed =
            code ? !same_totp(version, current) : !same_value(version, current, row);
        // The mask replaces the row's text whether or not the code changed; the comparison above
        // never reads that text.
        if (code) {
            row.text = vault::SecretString(history_mask);
        }
        out.push_back({std::move(row), changed});
    }
    return out;
}

vault::Item restored_item(const vault::Item& version, const vault::Item& current,
                          std::int64_t now_ms) {
    vault::Item restored = version;
    restored.favorite = current.favorite;
    restored.archived_at = current.archived_at;
    const std::int64_t now = now_ms < 0 ? 0 : now_ms;
    // Adding 1 to the largest int64 would be undefined overflow, so that value is kept. Otherwise,
    // with a current time of 5000, a clock at 3000 gives 5001 and a clock at 9000 gives 9000.
    const std::int64_t after = current.updated_at == std::numeric_limits<std::int64_t>::max()
                                   ? current.updated_at
                                   : current.updated_at + 1;
    restored.updated_at = now > after ? now : after;
    return restored;
}

std::string format_short_date_time(std::int64_t ms, bool portuguese) {
    // Computed first because it is also the whole answer when the time of day cannot be had.
    std::string date = local_date(ms, portuguese);
    const std::time_t seconds = static_cast<std::time_t>(floor_seconds(ms));
    std::tm local{};
    if (localtime_r(&seconds, &local) == nullptr) {
        return date;
    }
    // tm_year counts from 1900; compared in 64 bits so that no sum overflows.
    const std::int64_t year = static_cast<std::int64_t>(local.tm_year) + 1900;
    if (year < -9999 || year > 9999) {
        return date;
    }
    std::array<char, 8> clock{};
    const int hours = local.tm_hour;
    const int minutes = local.tm_min;
    // The % 10 keeps each character a single digit: 14:07 is written as 1, 4, colon, 0, 7. The
    // array has no use as a C string, so exactly five characters are appended.
    clock[0] = static_cast<char>('0' + hours / 10 % 10);
    clock[1] = static_cast<char>('0' + hours % 10);
    clock[2] = ':';
    clock[3] = static_cast<char>('0' + minutes / 10 % 10);
    clock[4] = static_cast<char>('0' + minutes % 10);
    date += ", ";
    date.append(clock.data(), 5);
    return date;
}

std::string format_short_date_time(std::int64_t ms) {
    return format_short_date_time(ms, i18n::current_locale_is_portuguese());
}

}  // namespace vorlamen::command::details
