#pragma once

// The reader of password exports in CSV form, as browsers and most password managers write
// them, and the application's own CSV export: the columns are recognised by their header names
// and every data row becomes a login or a secure note.

#include <expected>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/random_bytes.h"
#include "vault/transfer/import_result.h"

namespace vorlamen::vault {

// A header name as the reader compares it: only its ASCII letters and digits, lower-cased
// ("Login URI" and "login_uri" give "loginuri"; spaces, punctuation, other letters and a
// byte-order mark vanish).
[[nodiscard]] std::string normalize_header(std::string_view header);

// Reads `text`, RFC 4180 CSV: "," between fields, double quotes around a field that holds commas,
// quotes (doubled) or line breaks, records ending at CR, LF or CR LF, blank lines skipped; rows may
// be shorter (missing fields read as empty) or longer than the header. Fields keep their spaces.
//
// The first record is the header; each role takes the leftmost column whose normalised name
// selects it:
//   title "name" "title"; site "url" "uri" "website" "loginuri" "websiteaddress";
//   user name "user" "login" "email" "username" "emailaddress" "loginusername";
//   password "password" "loginpassword" "pwd"; notes "note" "notes" "extra" "comment" "comments";
//   one-time code "otp" "totp" "otpauth" "logintotp" "otpsecret"; favourite "fav" "favorite";
//   folder "tags" "folder" "grouping"; type "type"; creation time "timecreated";
//   custom fields "fields"; archived "archived" "archivedat" "archiveddate".
// Every other column with a non-blank name, and a later column for a role already taken, is
// counted in `ignored_columns`.
//
// In a file whose first thirteen header fields are exactly the CSV export's columns, every cell
// that starts with one or more "'" and then one of = + - @ tab CR loses its first "'" before any
// rule below, undoing the export's formula guard; other files keep their cells as written.
//
// Each data row, in order:
// - a site whose trimmed text starts with "chrome://" is a browser page: the row is counted in
//   `skipped_rows`;
// - the row is a secure note when its trimmed type is "note" or "secure_note", or its trimmed
//   site is "http://sn" (ASCII letter case ignored), or when it has no site, a blank user name
//   and password and no one-time code but notes; with no notes either it is counted in
//   `skipped_rows`; every other row is a login;
// - title and one-time code are trimmed; user name, password and notes are kept as written;
//   favourite "true", "yes", "1" or "x" (trimmed, ASCII case ignored) marks it; the folder is cut
//   into tags at every "\" and ","; the creation time is a decimal count of milliseconds; archived
//   "false", "no", "0" or empty leaves it, an RFC 3339 date-time archives it then, and any other
//   value archives it at the time `clock` reads; every "label: value" line of the custom fields
//   gives a concealed field (in our own file a line starting with a space continues the field
//   before it after a line feed, values are kept exactly, blank ones too, and a row holding only
//   custom fields becomes a secure note instead of being skipped);
// - a login takes the site cell's lines (cut at LF, a CR before it dropped), each trimmed, the
//   non-empty ones in order, and a one-time code that `read_totp_text` refuses becomes the
//   concealed field "TOTP"; a secure note drops site, user name, password and code.
//
// Fails with Unrecognized when there is no header, the header is not valid UTF-8, or it has
// neither a user-name nor a password column, or when the first record is data of a file without a
// header: one of its fields holds "://", "@" or "|", or there are data rows and each of them holds
// the first record's own text in every column it named (labels beside their values); with
// Invalid when a data row breaks the CSV syntax (an unterminated quote, text after a closing quote,
// a quote inside an unquoted field) or one of its fields is not valid UTF-8. A failure returns its
// kind alone; the items made so far are dropped and every byte read is wiped. Memory grows with the
// input and its largest field only.
[[nodiscard]] std::expected<ImportResult, ImportError> import_generic_csv(
    std::string_view text, const platform::Clock& clock = platform::system_clock(),
    platform::RandomSource& random = platform::system_random());

}  // namespace vorlamen::vault
