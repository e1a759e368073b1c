// The URL Standard's basic URL parser, without state overrides. The state machine works on UTF-8
// bytes: every delimiter it looks for is ASCII, and every byte >= 0x80 is percent-encoded
// wherever it lands, which is what encoding its code point would give.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "url_host.h"
#include "url_parser.h"
#include "url_scheme.h"
#include "url_text.h"
#include "vault/web/url.h"

namespace vorlamen::vault {
namespace {

using url_detail::ascii_lower;
using url_detail::EncodeSet;
using url_detail::is_ascii_alpha;
using url_detail::is_ascii_digit;
using url_detail::percent_encode_byte_append;

enum class State : std::uint8_t {
    SchemeStart,
    Scheme,
    NoScheme,
    SpecialRelativeOrAuthority,
    PathOrAuthority,
    Relative,
    RelativeSlash,
    SpecialAuthoritySlashes,
    SpecialAuthorityIgnoreSlashes,
    Authority,
    Host,
    Port,
    File,
    FileSlash,
    FileHost,
    PathStart,
    Path,
    OpaquePath,
    Query,
    Fragment,
};

constexpr int eof = -1;

// Above every valid port; the value saturates here so a long run of digits cannot overflow.
constexpr std::uint32_t port_overflow = 65536;

bool is_c0_or_space(char c) noexcept {
    return static_cast<unsigned char>(c) <= 0x20;
}
bool is_tab_or_newline(char c) noexcept {
    return c == '\t' || c == '\n' || c == '\r';
}

// Any byte below 0x20 or above 0x7F, eight bytes at a time: a byte b < 0x20 borrows into its top
// bit in x - 0x20.., a byte >= 0x80 has it already; a borrow only spreads past a byte that is
// itself one of them, so there are no false alarms.
bool has_control_or_non_ascii(std::string_view text) noexcept {
    constexpr std::uint64_t spaces = 0x2020202020202020;
    constexpr std::uint64_t tops = 0x8080808080808080;
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        if (((word - spaces) | word) & tops) {
            return true;
        }
    }
    for (; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x20 || b >= 0x80) {
            return true;
        }
    }
    return false;
}

// Leading and trailing C0 controls and spaces go, tabs and newlines anywhere go, ill-formed UTF-8
// becomes U+FFFD. Returns `text` itself when nothing changes, else a view of `storage`.
std::string_view prepare_input(std::string_view text, std::string& storage) {
    while (!text.empty() && is_c0_or_space(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && is_c0_or_space(text.back())) {
        text.remove_suffix(1);
    }
    if (!has_control_or_non_ascii(text)) {
        return text;
    }
    bool has_tab_or_newline = false;
    for (char c : text) {
        has_tab_or_newline = has_tab_or_newline || is_tab_or_newline(c);
    }
    if (!has_tab_or_newline && url_detail::is_valid_utf8(text)) {
        return text;
    }
    std::string kept;
    kept.reserve(text.size());
    for (char c : text) {
        if (!is_tab_or_newline(c)) {
            kept += c;
        }
    }
    storage = url_detail::to_valid_utf8(kept);
    return storage;
}

bool is_windows_drive_letter(std::string_view s) noexcept {
    return s.size() == 2 && is_ascii_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view s) noexcept {
    return s.size() == 2 && is_ascii_alpha(s[0]) && s[1] == ':';
}

bool starts_with_windows_drive_letter(std::string_view s) noexcept {
    return s.size() >= 2 && is_windows_drive_letter(s.substr(0, 2)) &&
           (s.size() == 2 || s[2] == '/' || s[2] == '\\' || s[2] == '?' || s[2] == '#');
}

bool equals_ascii_case_insensitive(std::string_view a, std::string_view lower) noexcept {
    if (a.size() != lower.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (ascii_lower(a[i]) != lower[i]) {
            return false;
        }
    }
    return true;
}

bool is_single_dot_segment(std::string_view s) noexcept {
    return s == "." || equals_ascii_case_insensitive(s, "%2e");
}

bool is_double_dot_segment(std::string_view s) noexcept {
    return s == ".." || equals_ascii_case_insensitive(s, ".%2e") ||
           equals_ascii_case_insensitive(s, "%2e.") || equals_ascii_case_insensitive(s, "%2e%2e");
}

// The first segment of a serialised segment list ("" when there is none).
std::string_view first_segment(std::string_view path) noexcept {
    if (path.empty()) {
        return {};
    }
    const std::size_t end = path.find('/', 1);
    return path.substr(1, end == std::string_view::npos ? std::string_view::npos : end - 1);
}

// Removes the last segment, except a file URL's lone drive letter ("/C:").
void shorten_path(Url& url) {
    if (url.scheme == "file" && url.path.size() == 3 &&
        is_normalized_windows_drive_letter(first_segment(url.path))) {
        return;
    }
    if (!url.path.empty()) {
        url.path.erase(url.path.rfind('/'));
    }
}

// Writes into a URL its caller holds, freshly made: a parsed URL is several strings to move.
class Parser {
  public:
    Parser(std::string_view input, const Url* base, Url& url)
        : input_(input), base_(base), url_(url) {}

    // Nothing once the whole input is read, with the URL in the caller's; else the error, with it
    // part written.
    std::optional<UrlError> run();

  private:
    int at(std::ptrdiff_t i) const noexcept {
        return i >= 0 && i < size()
                   ? static_cast<unsigned char>(input_[static_cast<std::size_t>(i)])
                   : eof;
    }
    std::ptrdiff_t size() const noexcept { return static_cast<std::ptrdiff_t>(input_.size()); }
    // The code points after the current one start with `c`.
    bool next_is(char c) const noexcept {
        return at(pointer_ + 1) == static_cast<unsigned char>(c);
    }
    std::string_view rest() const noexcept {
        return pointer_ >= size() ? std::string_view{}
                                  : input_.substr(static_cast<std::size_t>(pointer_));
    }
    void set_scheme(std::string scheme) {
        url_.scheme = std::move(scheme);
        special_ = url_detail::is_special_scheme(url_.scheme);
    }
    std::string_view marked() const noexcept {
        return mark_ < 0 ? std::string_view{}
                         : input_.substr(static_cast<std::size_t>(mark_),
                                         static_cast<std::size_t>(pointer_ - mark_));
    }
    void mark() noexcept {
        if (mark_ < 0) {
            mark_ = pointer_;
        }
    }
    void open_segment() {
        if (segment_ < 0) {
            segment_ = static_cast<std::ptrdiff_t>(url_.path.size());
            url_.path += '/';
        }
    }
    void end_segment(bool slash);
    // The index of the first byte at or after the current one for which `stop` holds (the size
    // of the input when none does). States use it to take a whole run of ordinary bytes at once.
    template <typename Stop>
    std::ptrdiff_t scan(Stop stop) const {
        std::ptrdiff_t i = pointer_;
        while (i < size() &&
               !stop(static_cast<unsigned char>(input_[static_cast<std::size_t>(i)]))) {
            ++i;
        }
        return i;
    }
    // Takes the bytes from the current one up to `end` (exclusive); the loop's step moves on to
    // `end` itself.
    std::string_view take_until(std::ptrdiff_t end) {
        const std::string_view run = input_.substr(static_cast<std::size_t>(pointer_),
                                                   static_cast<std::size_t>(end - pointer_));
        pointer_ = end - 1;
        return run;
    }
    bool is_path_delimiter(unsigned char b) const noexcept {
        return b == '/' || b == '?' || b == '#' || (special_ && b == '\\');
    }
    void copy_authority_from_base() {
        url_.username = base_->username;
        url_.password = base_->password;
        url_.host = base_->host;
        url_.port = base_->port;
    }
    // One step of the state machine for the code point `c` (or eof). Returns an error to stop.
    std::optional<UrlError> step(int c);
    // The authority state at its first byte, before any "@".
    std::optional<UrlError> read_plain_host();

    std::string_view input_;
    const Url* base_;
    Url& url_;
    State state_ = State::SchemeStart;
    std::string buffer_;  // the scheme being read
    // Authority and host text are runs of the input: from `mark_` to the current code point
    // (nothing read yet when negative).
    std::ptrdiff_t mark_ = -1;
    // The path segment being written straight into url_.path starts with "/" at this index
    // (none open when negative).
    std::ptrdiff_t segment_ = -1;
    bool special_ = false;
    bool at_sign_seen_ = false;
    bool inside_brackets_ = false;
    bool password_token_seen_ = false;
    std::uint32_t port_ = 0;
    bool port_digits_ = false;
    std::ptrdiff_t pointer_ = 0;
};

// The path state at the end of a segment: "." and ".." leave the path, a file URL's first
// segment "C|" becomes "C:", anything else stays as written.
void Parser::end_segment(bool slash) {
    open_segment();
    const auto start = static_cast<std::size_t>(segment_);
    segment_ = -1;
    const std::string_view segment = std::string_view(url_.path).substr(start + 1);
    if (is_double_dot_segment(segment)) {
        url_.path.erase(start);
        shorten_path(url_);
        if (!slash) {
            url_.path += '/';
        }
    } else if (is_single_dot_segment(segment)) {
        url_.path.erase(start);
        if (!slash) {
            url_.path += '/';
        }
    } else if (start == 0 && url_.scheme == "file" && is_windows_drive_letter(segment)) {
        url_.path[2] = ':';
    }
}

// Most authorities hold no credentials and no bracketed address: one scan to the end of the
// authority then finds the host and its port, where the general path reads the authority for an
// "@" and then the same bytes again as the host. With an "@" or a "[" the general path takes over
// from the same scan.
std::optional<UrlError> Parser::read_plain_host() {
    std::ptrdiff_t end = pointer_;
    std::ptrdiff_t colon = -1;
    bool bracket = false;
    for (; end < size(); ++end) {
        const auto b = static_cast<unsigned char>(input_[static_cast<std::size_t>(end)]);
        if (b == '@' || is_path_delimiter(b)) {
            break;
        }
        if (b == ':' && colon < 0) {
            colon = end;
        } else if (b == '[') {
            bracket = true;
        }
    }
    if (bracket || at(end) == '@') {
        mark();
        (void)take_until(end);
        return std::nullopt;
    }
    if (colon == pointer_) {
        return UrlError::MissingHost;
    }
    const std::ptrdiff_t host_end = colon < 0 ? end : colon;
    auto host = url_detail::parse_host(input_.substr(static_cast<std::size_t>(pointer_),
                                                     static_cast<std::size_t>(host_end - pointer_)),
                                       !special_);
    if (!host) {
        return host.error();
    }
    url_.host = std::move(*host);
    // The loop's step moves on past the ":" into the port, or onto the delimiter.
    if (colon < 0) {
        pointer_ = end - 1;
        state_ = State::PathStart;
    } else {
        pointer_ = colon;
        state_ = State::Port;
    }
    return std::nullopt;
}

std::optional<UrlError> Parser::run() {
    for (;; ++pointer_) {
        if (auto error = step(at(pointer_))) {
            return error;
        }
        if (pointer_ >= size()) {
            break;
        }
    }
    return std::nullopt;
}

std::optional<UrlError> Parser::step(int c) {
    const bool slash = c == '/' || (special_ && c == '\\');
    switch (state_) {
        case State::SchemeStart:
            if (is_ascii_alpha(c)) {
                buffer_ += ascii_lower(static_cast<char>(c));
                state_ = State::Scheme;
            } else {
                state_ = State::NoScheme;
                --pointer_;
            }
            break;

        case State::Scheme:
            if (is_ascii_alpha(c) || is_ascii_digit(c) || c == '+' || c == '-' || c == '.') {
                for (char b : take_until(scan([](unsigned char b) {
                         return !(is_ascii_alpha(b) || is_ascii_digit(b) || b == '+' || b == '-' ||
                                  b == '.');
                     }))) {
                    buffer_ += ascii_lower(b);
                }
            } else if (c == ':') {
                set_scheme(std::move(buffer_));
                buffer_.clear();
                if (url_.scheme == "file") {
                    state_ = State::File;
                } else if (special_ && base_ != nullptr && base_->scheme == url_.scheme) {
                    state_ = State::SpecialRelativeOrAuthority;
                } else if (special_) {
                    state_ = State::SpecialAuthoritySlashes;
                } else if (next_is('/')) {
                    state_ = State::PathOrAuthority;
                    ++pointer_;
                } else {
                    url_.opaque_path = true;
                    state_ = State::OpaquePath;
                }
            } else {
                // Not a scheme after all: read the whole input again as a relative reference.
                buffer_.clear();
                state_ = State::NoScheme;
                pointer_ = -1;
            }
            break;

        case State::NoScheme:
            if (base_ == nullptr || (base_->opaque_path && c != '#')) {
                return UrlError::MissingScheme;
            }
            if (base_->opaque_path) {
                set_scheme(base_->scheme);
                url_.path = base_->path;
                url_.opaque_path = true;
                url_.query = base_->query;
                url_.fragment.emplace();
                state_ = State::Fragment;
            } else if (base_->scheme != "file") {
                state_ = State::Relative;
                --pointer_;
            } else {
                state_ = State::File;
                --pointer_;
            }
            break;

        case State::SpecialRelativeOrAuthority:
            if (c == '/' && next_is('/')) {
                state_ = State::SpecialAuthorityIgnoreSlashes;
                ++pointer_;
            } else {
                state_ = State::Relative;
                --pointer_;
            }
            break;

        case State::PathOrAuthority:
            if (c == '/') {
                state_ = State::Authority;
            } else {
                state_ = State::Path;
                --pointer_;
            }
            break;

        case State::Relative:
            set_scheme(base_->scheme);
            if (c == '/' || (special_ && c == '\\')) {
                state_ = State::RelativeSlash;
            } else {
                copy_authority_from_base();
                url_.path = base_->path;
                url_.query = base_->query;
                if (c == '?') {
                    url_.query.emplace();
                    state_ = State::Query;
                } else if (c == '#') {
                    url_.fragment.emplace();
                    state_ = State::Fragment;
                } else if (c != eof) {
                    url_.query.reset();
                    shorten_path(url_);
                    state_ = State::Path;
                    --pointer_;
                }
            }
            break;

        case State::RelativeSlash:
            if (special_ && (c == '/' || c == '\\')) {
                state_ = State::SpecialAuthorityIgnoreSlashes;
            } else if (c == '/') {
                state_ = State::Authority;
            } else {
                copy_authority_from_base();
                state_ = State::Path;
                --pointer_;
            }
            break;

        case State::SpecialAuthoritySlashes:
            state_ = State::SpecialAuthorityIgnoreSlashes;
            if (c == '/' && next_is('/')) {
                ++pointer_;
            } else {
                --pointer_;
            }
            break;

        case State::SpecialAuthorityIgnoreSlashes:
            if (c != '/' && c != '\\') {
                state_ = State::Authority;
                --pointer_;
            }
            break;

        case State::Authority:
            if (c == '@') {
                // An earlier "@" belongs to the credentials: "a@b@host" has the username "a%40b".
                if (at_sign_seen_) {
                    (password_token_seen_ ? url_.password : url_.username) += "%40";
                }
                at_sign_seen_ = true;
                for (char b : marked()) {
                    if (b == ':' && !password_token_seen_) {
                        password_token_seen_ = true;
                        continue;
                    }
                    percent_encode_byte_append(password_token_seen_ ? url_.password : url_.username,
                                               static_cast<unsigned char>(b), EncodeSet::Userinfo);
                }
                mark_ = -1;
            } else if (c == eof || slash || c == '?' || c == '#') {
                if (at_sign_seen_ && mark_ < 0) {
                    return UrlError::MissingHost;
                }
                // The text after the last "@" is read again as the host.
                if (mark_ >= 0) {
                    pointer_ = mark_;
                }
                --pointer_;
                mark_ = -1;
                state_ = State::Host;
            } else if (!at_sign_seen_ && mark_ < 0) {
                return read_plain_host();
            } else {
                mark();
                (void)take_until(
                    scan([this](unsigned char b) { return b == '@' || is_path_delimiter(b); }));
            }
            break;

        case State::Host:
            if (c == ':' && !inside_brackets_) {
                if (mark_ < 0) {
                    return UrlError::MissingHost;
                }
                auto host = url_detail::parse_host(marked(), !special_);
                if (!host) {
                    return host.error();
                }
                url_.host = std::move(*host);
                mark_ = -1;
                state_ = State::Port;
            } else if (c == eof || slash || c == '?' || c == '#') {
                if (special_ && mark_ < 0) {
                    return UrlError::MissingHost;
                }
                auto host = url_detail::parse_host(marked(), !special_);
                if (!host) {
                    return host.error();
                }
                url_.host = std::move(*host);
                mark_ = -1;
                --pointer_;
                state_ = State::PathStart;
            } else {
                mark();
                std::ptrdiff_t end = pointer_;
                for (; end < size(); ++end) {
                    const auto b =
                        static_cast<unsigned char>(input_[static_cast<std::size_t>(end)]);
                    if ((b == ':' && !inside_brackets_) || is_path_delimiter(b)) {
                        break;
                    }
                    if (b == '[') {
                        inside_brackets_ = true;
                    } else if (b == ']') {
                        inside_brackets_ = false;
                    }
                }
                (void)take_until(end);
            }
            break;

        case State::Port:
            if (is_ascii_digit(c)) {
                port_digits_ = true;
                port_ = port_ * 10 + static_cast<std::uint32_t>(c - '0');
                if (port_ > port_overflow) {
                    port_ = port_overflow;
                }
            } else if (c == eof || slash || c == '?' || c == '#') {
                if (port_digits_) {
                    if (port_ > 65535) {
                        return UrlError::InvalidPort;
                    }
                    const auto port = static_cast<std::uint16_t>(port_);
                    if (url_detail::default_port(url_.scheme) == port) {
                        url_.port.reset();
                    } else {
                        url_.port = port;
                    }
                }
                state_ = State::PathStart;
                --pointer_;
            } else {
                return UrlError::InvalidPort;
            }
            break;

        case State::File:
            set_scheme("file");
            url_.host = Host{};
            if (c == '/' || c == '\\') {
                state_ = State::FileSlash;
            } else if (base_ != nullptr && base_->scheme == "file") {
                url_.host = base_->host;
                url_.path = base_->path;
                url_.query = base_->query;
                if (c == '?') {
                    url_.query.emplace();
                    state_ = State::Query;
                } else if (c == '#') {
                    url_.fragment.emplace();
                    state_ = State::Fragment;
                } else if (c != eof) {
                    url_.query.reset();
                    if (!starts_with_windows_drive_letter(rest())) {
                        shorten_path(url_);
                    } else {
                        url_.path.clear();
                    }
                    state_ = State::Path;
                    --pointer_;
                }
            } else {
                state_ = State::Path;
                --pointer_;
            }
            break;

        case State::FileSlash:
            if (c == '/' || c == '\\') {
                state_ = State::FileHost;
            } else {
                if (base_ != nullptr && base_->scheme == "file") {
                    url_.host = base_->host;
                    const std::string_view drive = first_segment(base_->path);
                    if (!starts_with_windows_drive_letter(rest()) &&
                        is_normalized_windows_drive_letter(drive)) {
                        url_.path += '/';
                        url_.path += drive;
                    }
                }
                state_ = State::Path;
                --pointer_;
            }
            break;

        case State::FileHost:
            if (c == eof || c == '/' || c == '\\' || c == '?' || c == '#') {
                const std::string_view text = marked();
                mark_ = -1;
                --pointer_;
                if (is_windows_drive_letter(text)) {
                    // "file://C|/": the drive letter is the path's first segment, not a host.
                    open_segment();
                    url_.path += text;
                    state_ = State::Path;
                } else if (text.empty()) {
                    url_.host = Host{};
                    state_ = State::PathStart;
                } else {
                    auto host = url_detail::parse_host(text, false);
                    if (!host) {
                        return host.error();
                    }
                    if (host->kind == HostKind::Domain && host->name == "localhost") {
                        *host = Host{};
                    }
                    url_.host = std::move(*host);
                    state_ = State::PathStart;
                }
            } else {
                mark();
            }
            break;

        case State::PathStart:
            if (special_) {
                state_ = State::Path;
                if (c != '/' && c != '\\') {
                    --pointer_;
                }
            } else if (c == '?') {
                url_.query.emplace();
                state_ = State::Query;
            } else if (c == '#') {
                url_.fragment.emplace();
                state_ = State::Fragment;
            } else if (c != eof) {
                state_ = State::Path;
                if (c != '/') {
                    --pointer_;
                }
            }
            break;

        case State::Path:
            if (c == eof || slash || c == '?' || c == '#') {
                end_segment(slash);
                if (c == '?') {
                    url_.query.emplace();
                    state_ = State::Query;
                } else if (c == '#') {
                    url_.fragment.emplace();
                    state_ = State::Fragment;
                }
            } else {
                open_segment();
                url_detail::percent_encode_append(
                    url_.path,
                    take_until(scan([this](unsigned char b) { return is_path_delimiter(b); })),
                    EncodeSet::Path);
            }
            break;

        case State::OpaquePath:
            if (c == '?') {
                url_.query.emplace();
                state_ = State::Query;
            } else if (c == '#') {
                url_.fragment.emplace();
                state_ = State::Fragment;
            } else if (c != eof) {
                url_detail::percent_encode_append(
                    url_.path,
                    take_until(scan([](unsigned char b) { return b == '?' || b == '#'; })),
                    EncodeSet::C0Control);
            }
            break;

        case State::Query:
            if (c == '#') {
                url_.fragment.emplace();
                state_ = State::Fragment;
            } else if (c != eof) {
                url_detail::percent_encode_append(
                    *url_.query, take_until(scan([](unsigned char b) { return b == '#'; })),
                    special_ ? EncodeSet::SpecialQuery : EncodeSet::Query);
            }
            break;

        case State::Fragment:
            if (c != eof) {
                url_detail::percent_encode_append(*url_.fragment, take_until(size()),
                                                  EncodeSet::Fragment);
            }
            break;
    }
    return std::nullopt;
}

}  // namespace

std::expected<Url, UrlError> parse_url(std::string_view text, const Url* base) {
    std::string storage;
    const std::string_view input = prepare_input(text, storage);
    Url url;
    if (const auto error = Parser(input, base, url).run()) {
        return std::unexpected(*error);
    }
    return url;
}

namespace url_detail {

std::optional<UrlError> parse_url_into(std::string_view text, std::optional<Url>& out) {
    std::string storage;
    const std::string_view input = prepare_input(text, storage);
    if (auto error = Parser(input, nullptr, out.emplace()).run()) {
        out.reset();
        return error;
    }
    return std::nullopt;
}

}  // namespace url_detail

std::expected<Url, UrlError> parse_url(std::string_view text, const Url& base) {
    return parse_url(text, &base);
}

}  // namespace vorlamen::vault
