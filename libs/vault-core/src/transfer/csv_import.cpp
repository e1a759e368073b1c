#include "vault/transfer/csv_import.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "csv_reader.h"
#include "vault/base/ascii.h"
#include "vault/base/unicode.h"
#include "vault/draft/draft_dates.h"
#include "vault/totp/totp.h"
#include "vault/transfer/csv_export.h"

namespace vorlamen::vault {
namespace {

using transfer_detail::CsvRow;
using transfer_detail::CsvStatus;

enum class Role : std::uint8_t {
    Title,
    Site,
    UserName,
    Password,
    Notes,
    Code,
    Favorite,
    Folder,
    Type,
    Created,
    Fields,
    Archived,
};
constexpr std::size_t role_count = std::size_t(Role::Archived) + 1;

struct HeaderName {
    std::string_view name;
    Role role;
};

constexpr auto header_names = std::to_array<HeaderName>({
    {"name", Role::Title},
    {"title", Role::Title},
    {"url", Role::Site},
    {"uri", Role::Site},
    {"website", Role::Site},
    {"loginuri", Role::Site},
    {"websiteaddress", Role::Site},
    {"user", Role::UserName},
    {"login", Role::UserName},
    {"email", Role::UserName},
    {"username", Role::UserName},
    {"emailaddress", Role::UserName},
    {"loginusername", Role::UserName},
    {"password", Role::Password},
    {"loginpassword", Role::Password},
    {"pwd", Role::Password},
    {"note", Role::Notes},
    {"notes", Role::Notes},
    {"extra", Role::Notes},
    {"comment", Role::Notes},
    {"comments", Role::Notes},
    {"otp", Role::Code},
    {"totp", Role::Code},
    {"otpauth", Role::Code},
    {"logintotp", Role::Code},
    {"otpsecret", Role::Code},
    {"fav", Role::Favorite},
    {"favorite", Role::Favorite},
    {"tags", Role::Folder},
    {"folder", Role::Folder},
    {"grouping", Role::Folder},
    {"type", Role::Type},
    {"timecreated", Role::Created},
    {"fields", Role::Fields},
    {"archived", Role::Archived},
    {"archivedat", Role::Archived},
    {"archiveddate", Role::Archived},
});

// The site of a browser's own pages, which hold no account.
constexpr std::string_view browser_page_prefix = "chrome://";
// The site some managers give a secure note.
constexpr std::string_view note_site = "http://sn";

bool is_valid_utf8(std::string_view text) noexcept {
    for (std::size_t at = 0; at < text.size();) {
        if (static_cast<unsigned char>(text[at]) < 0x80) {
            ++at;
            continue;
        }
        const CodePoint cp = code_point_at(text, at);
        if (cp.value == 0xFFFD && cp.length == 1) {
            return false;
        }
        at += cp.length;
    }
    return true;
}

bool all_valid_utf8(const CsvRow& row) noexcept {
    for (std::size_t i = 0; i < row.size(); ++i) {
        if (!is_valid_utf8(row.field(i))) {
            return false;
        }
    }
    return true;
}

bool is_one_of(std::string_view text, std::initializer_list<std::string_view> words) {
    for (const std::string_view word : words) {
        if (equals_ignoring_ascii_case(text, word)) {
            return true;
        }
    }
    return false;
}

// A signed decimal count: an optional sign and digits only; nothing on overflow.
std::optional<std::int64_t> read_count(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    // Accumulated negatively, so that the most negative count reads too.
    std::int64_t value = 0;
    constexpr std::int64_t min = std::numeric_limits<std::int64_t>::min();
    for (const char c : text) {
        if (!is_ascii_digit(c)) {
            return std::nullopt;
        }
        const int digit = c - '0';
        if (value < (min + digit) / 10) {
            return std::nullopt;
        }
        value = value * 10 - digit;
    }
    if (!negative) {
        if (value == min) {
            return std::nullopt;
        }
        value = -value;
    }
    return value;
}

// Calls `each` with every piece of `text` between the separators.
template <class Each>
void for_each_piece(std::string_view text, std::string_view separators, Each each) {
    std::size_t from = 0;
    while (true) {
        const std::size_t at = text.find_first_of(separators, from);
        each(text.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
        if (at == std::string_view::npos) {
            return;
        }
        from = at + 1;
    }
}

// The lines of a cell cut at each LF, a CR that ends a line dropped.
template <class Each>
void for_each_line(std::string_view cell, Each each) {
    for_each_piece(cell, "\n", [&](std::string_view line) {
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        each(line);
    });
}

// Header texts never hold these; a record read as the header that holds one was data (an
// address, an e-mail, a field descriptor such as "Website|2|").
bool looks_like_a_value(std::string_view field) noexcept {
    return field.find("://") != std::string_view::npos ||
           field.find_first_of("@|") != std::string_view::npos;
}

class Import final : public transfer_detail::CsvRowHandler {
  public:
    Import(const platform::Clock& clock, platform::RandomSource& random)
        : clock_(clock), random_(random) {
        result_.format = ImportFormat::Csv;
    }

    bool on_row(const CsvRow& row) override {
        if (!header_read_) {
            header_read_ = true;
            return read_header(row);
        }
        if (!all_valid_utf8(row)) {
            failure_ = ImportError::Invalid;
            return false;
        }
        data_rows_ = true;
        repeats_header_ = repeats_header_ && repeats_named_cells(row);
        read_data_row(row);
        return true;
    }

    std::expected<ImportResult, ImportError> finish(CsvStatus status) {
        if (status == CsvStatus::Malformed) {
            // A header the reader cannot split is no header.
            failure_ = header_read_ ? ImportError::Invalid : ImportError::Unrecognized;
        } else if (!header_read_) {
            failure_ = ImportError::Unrecognized;
        } else if (header_holds_a_value_ || (data_rows_ && repeats_header_)) {
            // A file without a header whose first record was taken for it: its items would be
            // that record's data lost and the others read by its values, and one record alone
            // would give an empty import that hides that the file was not understood. Records
            // that all repeat the first one's names are labels beside their values.
            failure_ = ImportError::Unrecognized;
        }
        if (failure_) {
            return std::unexpected(*failure_);
        }
        return std::move(result_);
    }

  private:
    bool read_header(const CsvRow& row) {
        if (row.size() == 0 || !all_valid_utf8(row)) {
            failure_ = ImportError::Unrecognized;
            return false;
        }
        own_export_ = row.size() >= export_csv_columns.size();
        for (std::size_t column = 0; own_export_ && column < export_csv_columns.size(); ++column) {
            own_export_ = row.field(column) == export_csv_columns[column];
        }
        for (std::size_t column = 0; column < row.size(); ++column) {
            const std::string name = normalize_header(row.field(column));
            bool used = false;
            for (const HeaderName& known : header_names) {
                std::optional<std::size_t>& taken = columns_[std::size_t(known.role)];
                if (known.name == name && !taken) {
                    taken = column;
                    used = true;
                }
            }
            // Columns without a name are padding (a trailing ","), not data the reader drops.
            if (!used && !is_blank(row.field(column))) {
                ++result_.ignored_columns;
            }
            if (used) {
                header_cells_.resize(column + 1);
                header_cells_[column] = SecretString(row.field(column));
            }
            header_holds_a_value_ = header_holds_a_value_ || looks_like_a_value(row.field(column));
        }
        if (!columns_[std::size_t(Role::UserName)] && !columns_[std::size_t(Role::Password)]) {
            failure_ = ImportError::Unrecognized;
            return false;
        }
        return true;
    }

    // Whether `row` holds the header's own text in every column the header named a role with.
    bool repeats_named_cells(const CsvRow& row) const {
        for (std::size_t column = 0; column < header_cells_.size(); ++column) {
            if (!header_cells_[column].empty() &&
                (column >= row.size() || row.field(column) != header_cells_[column].view())) {
                return false;
            }
        }
        return true;
    }

    std::string_view cell(const CsvRow& row, Role role) const noexcept {
        const std::optional<std::size_t>& column = columns_[std::size_t(role)];
        std::string_view text = column ? row.field(*column) : std::string_view();
        if (own_export_ && is_guarded(text)) {
            text.remove_prefix(1);
        }
        return text;
    }

    // The export puts one "'" before a cell a spreadsheet would run as a formula; a cell of our
    // own file that starts with apostrophes and then such a character had one added.
    static bool is_guarded(std::string_view text) noexcept {
        const std::size_t first = text.find_first_not_of('\'');
        if (first == 0 || first == std::string_view::npos) {
            return false;
        }
        const char c = text[first];
        return c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r';
    }

    void read_data_row(const CsvRow& row) {
        const std::string_view site_cell = cell(row, Role::Site);
        const std::string_view site = trim(site_cell);
        const std::string_view user_name = cell(row, Role::UserName);
        const std::string_view password = cell(row, Role::Password);
        const std::string_view notes = cell(row, Role::Notes);
        const std::string_view code = trim(cell(row, Role::Code));

        if (site.starts_with(browser_page_prefix)) {
            ++result_.skipped_rows;
            return;
        }
        const std::string_view type = trim(cell(row, Role::Type));
        const bool marked_note =
            is_one_of(type, {"note", "secure_note"}) || equals_ignoring_ascii_case(site, note_site);
        const bool nothing_to_log_in =
            site.empty() && is_blank(user_name) && is_blank(password) && code.empty();
        // Our own file gives every kind of item a row; one that holds only custom fields keeps
        // them.
        const bool own_fields = own_export_ && !is_blank(cell(row, Role::Fields));
        if (nothing_to_log_in && !marked_note && is_blank(notes) && !own_fields) {
            ++result_.skipped_rows;
            return;
        }
        // A login of our own file stays one with nothing to sign in with but its custom fields.
        const bool own_login = own_fields && type == "login";
        const bool login = !marked_note && (!nothing_to_log_in || own_login);

        ImportDraft draft;
        draft.title = SecretString(trim(cell(row, Role::Title)));
        draft.notes = SecretString(notes);
        draft.favorite = is_one_of(trim(cell(row, Role::Favorite)), {"true", "yes", "1", "x"});
        for_each_piece(trim(cell(row, Role::Folder)), "\\,",
                       [&](std::string_view piece) { add_tag(draft, piece); });
        draft.created = read_count(trim(cell(row, Role::Created)));
        draft.archived_at = archive_time(trim(cell(row, Role::Archived)));
        read_fields(draft, cell(row, Role::Fields));
        if (login) {
            draft.content = login_of(draft, site_cell, user_name, password, code);
        }
        result_.items.push_back(finish_draft(std::move(draft), clock_, random_));
    }

    // Each line with ": " gives a field: label before it, value after. In our own file a line
    // that starts with a space continues the field before it, the space standing for the line
    // feed, and labels and values are kept exactly, blank values and CRs included; elsewhere a CR
    // that ends a line is dropped, labels are trimmed and blank values left out.
    void read_fields(ImportDraft& draft, std::string_view cell) const {
        if (!own_export_) {
            for_each_line(cell, [&](std::string_view line) {
                const std::size_t colon = line.find(": ");
                if (colon != std::string_view::npos) {
                    add_field(draft, line.substr(0, colon), line.substr(colon + 2),
                              FieldKind::Concealed);
                }
            });
            return;
        }
        std::vector<SecretString> entries;
        for_each_piece(cell, "\n", [&](std::string_view line) {
            if (!entries.empty() && line.starts_with(' ')) {
                entries.back().push_back('\n');
                entries.back().append(line.substr(1));
            } else {
                entries.emplace_back(line);
            }
        });
        for (const SecretString& entry : entries) {
            const std::string_view text = entry.view();
            const std::size_t colon = text.find(": ");
            if (colon == std::string_view::npos) {
                continue;
            }
            CustomField field;
            field.label = SecretString(text.substr(0, colon));
            field.value = SecretString(text.substr(colon + 2));
            field.kind = FieldKind::Concealed;
            draft.fields.push_back(std::move(field));
        }
    }

    std::optional<std::int64_t> archive_time(std::string_view value) const {
        if (value.empty() || is_one_of(value, {"false", "no", "0"})) {
            return std::nullopt;
        }
        if (std::optional<std::int64_t> at = parse_timestamp(value)) {
            return at;
        }
        return platform::now_millis(clock_);
    }

    static Login login_of(ImportDraft& draft, std::string_view site_cell,
                          std::string_view user_name, std::string_view password,
                          std::string_view code) {
        Login login;
        login.username = SecretString(user_name);
        login.password = SecretString(password);
        // One site per line, as the application's own export writes them; other files hold one.
        for_each_line(site_cell, [&](std::string_view line) {
            const std::string_view site = trim(line);
            if (!site.empty()) {
                login.urls.emplace_back(site);
            }
        });
        if (!code.empty()) {
            if (auto record = read_totp_text(code)) {
                login.totp = std::move(*record);
            } else {
                add_field(draft, "TOTP", code, FieldKind::Concealed);
            }
        }
        return login;
    }

    const platform::Clock& clock_;
    platform::RandomSource& random_;
    ImportResult result_;
    std::array<std::optional<std::size_t>, role_count> columns_{};
    bool header_read_ = false;
    bool data_rows_ = false;
    bool header_holds_a_value_ = false;
    // The header's text in each column that took a role (empty elsewhere), kept wiping since a
    // first record may be data; and whether every data row so far repeated them all.
    std::vector<SecretString> header_cells_;
    bool repeats_header_ = true;
    // The header starts with the application's own export columns, in order.
    bool own_export_ = false;
    std::optional<ImportError> failure_;
};

}  // namespace

std::string normalize_header(std::string_view header) {
    std::string name;
    name.reserve(header.size());
    for (const char c : header) {
        if (is_ascii_alpha(c) || is_ascii_digit(c)) {
            name.push_back(ascii_lower(c));
        }
    }
    return name;
}

std::expected<ImportResult, ImportError> import_generic_csv(std::string_view text,
                                                            const platform::Clock& clock,
                                                            platform::RandomSource& random) {
    Import import(clock, random);
    const CsvStatus status = transfer_detail::read_csv_records(text, import);
    return import.finish(status);
}

}  // namespace vorlamen::vault
