// The CSV reader on arbitrary bytes. A read gives items or exactly one of the two kinds the reader
// returns, never a crash; no row gives more than one item; and every item it makes can be written
// as stored JSON, since every field it takes is checked as UTF-8.
//
// The same bytes also give up to eight rows of a title, a user name, a password and notes, which
// the target writes as a CSV file of its own (every cell quoted, quotes doubled, a site on every
// row) and reads back: one login per row in order, the user name and password exactly as
// written, the notes with CR LF made LF and no trailing white space, the title trimmed, the site
// kept.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "fuzz_text.h"
#include "vault/base/unicode.h"
#include "vault/transfer/csv_import.h"

using vorlamen::fuzz::require;

namespace {

std::string quoted(std::string_view cell) {
    std::string out = "\"";
    for (const char c : cell) {
        if (c == '"') {
            out.push_back('"');
        }
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

// Notes as an imported item keeps them: every CR LF made LF, trailing white space removed.
std::string stored_notes(std::string_view notes) {
    std::string lf;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        if (!(notes[i] == '\r' && i + 1 < notes.size() && notes[i + 1] == '\n')) {
            lf.push_back(notes[i]);
        }
    }
    const std::string_view kept = vorlamen::vault::trim(lf);
    if (kept.empty()) {
        return {};
    }
    return lf.substr(0, static_cast<std::size_t>(kept.data() - lf.data()) + kept.size());
}

struct Row {
    std::string_view title, user_name, password, notes;
    std::string site;
};

// The rows the bytes give, written and read back.
void written_rows_read_back(const std::uint8_t* data, std::size_t size) {
    using namespace vorlamen;
    fuzz::FuzzInput input(data, size);
    std::vector<Row> rows;
    while (!input.empty() && rows.size() < 8) {
        Row row{input.sized_text(), input.sized_text(), input.sized_text(), input.sized_text(),
                "https://example.com/" + std::to_string(rows.size())};
        for (const std::string_view cell : {row.title, row.user_name, row.password, row.notes}) {
            if (!fuzz::valid_utf8(cell)) {
                return;
            }
        }
        rows.push_back(row);
    }
    std::string file = "name,url,username,password,notes\r\n";
    for (const Row& row : rows) {
        file += quoted(row.title) + "," + quoted(row.site) + "," + quoted(row.user_name) + "," +
                quoted(row.password) + "," + quoted(row.notes) + "\r\n";
    }
    const auto result = vault::import_generic_csv(file);
    require(result.has_value());
    require(result->items.size() == rows.size() && result->skipped_rows == 0 &&
            result->ignored_columns == 0);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const vault::Item& item = result->items[i];
        const vault::Login* login = item.content.login();
        require(login != nullptr);
        require(login->username.view() == rows[i].user_name);
        require(login->password.view() == rows[i].password);
        require(item.notes.view() == stored_notes(rows[i].notes));
        require(login->urls.size() == 1 && login->urls.front().view() == rows[i].site);
        const std::string_view title = vault::trim(rows[i].title);
        require(title.empty() || item.title.view() == title);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlamen::vault;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    written_rows_read_back(data, size);
    const auto result = import_generic_csv(text);
    if (!result) {
        require(result.error() == ImportError::Unrecognized ||
                result.error() == ImportError::Invalid);
        return 0;
    }
    require(result->format == ImportFormat::Csv);
    // Every record ends at a line break or at the end, and the header is one of them.
    const auto line_ends = static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n') +
                                                      std::count(text.begin(), text.end(), '\r'));
    require(result->items.size() + result->skipped_rows <= line_ends);
    for (const Item& item : result->items) {
        require(item.to_json().has_value());
        require(item.content.kind() == ContentKind::Login ||
                item.content.kind() == ContentKind::SecureNote);
    }
    return 0;
}
