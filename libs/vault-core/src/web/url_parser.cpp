// The URL Standard's basic URL parser, without state overrides. The state machine works on UTF-8
// bytes: every delimiter it looks for is ASCII, and every byte >= 0x80 is percent-encoded
// wherever it lands, which is what encoding its code point would give.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "url_host.h"
#include "url_scheme.h"
#include "url_text.h"
#include "vault/url.h"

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

// Leading and trailing C0 controls and spaces go, tabs and newlines anywhere go, ill-formed UTF-8
// becomes U+FFFD. Returns `text` itself when nothing changes, else a view of `storage`.
std::string_view prepare_input(std::string_view text, std::string& storage) {
    while (!text.empty() && is_c0_or_space(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && is_c0_or_space(text.back())) {
        text.remove_suffix(1);
    }
    bool has_tab_or_newline = false;
    bool has_non_ascii = false;
    for (char c : text) {
        has_tab_or_newline = has_tab_or_newline || is_tab_or_newline(c);
        has_non_ascii = has_non_ascii || static_cast<unsigned char>(c) >= 0x80;
    }
    if (!has_tab_or_newline && (!has_non_ascii || url_detail::is_valid_utf8(text))) {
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

class Parser {
  public:
    Parser(std::string_view input, const Url* base) : input_(input), base_(base) {}

    std::expected<Url, UrlError> run();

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
    void copy_authority_from_base() {
        url_.username = base_->username;
        url_.password = base_->password;
        url_.host = base_->host;
        url_.port = base_->port;
    }
    // One step of the state machine for the code point `c` (or eof). Returns an error to stop.
    std::optional<UrlError> step(int c);

    std::string_view input_;
    const Url* base_;
    Url url_;
    State state_ = State::SchemeStart;
    std::string buffer_;
    bool special_ = false;
    bool at_sign_seen_ = false;
    bool inside_brackets_ = false;
    bool password_token_seen_ = false;
    std::uint32_t port_ = 0;
    bool port_digits_ = false;
    std::ptrdiff_t pointer_ = 0;
};

std::expected<Url, UrlError> Parser::run() {
    for (;; ++pointer_) {
        if (auto error = step(at(pointer_))) {
            return std::unexpected(*error);
        }
        if (pointer_ >= size()) {
            break;
        }
    }
    return std::move(url_);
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
                buffer_ += ascii_lower(static_cast<char>(c));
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
                if (at_sign_seen_) {
                    buffer_.insert(0, "%40");
                }
                at_sign_seen_ = true;
                for (char b : buffer_) {
                    if (b == ':' && !password_token_seen_) {
                        password_token_seen_ = true;
                        continue;
                    }
                    percent_encode_byte_append(password_token_seen_ ? url_.password : url_.username,
                                               static_cast<unsigned char>(b), EncodeSet::Userinfo);
                }
                buffer_.clear();
            } else if (c == eof || slash || c == '?' || c == '#') {
                if (at_sign_seen_ && buffer_.empty()) {
                    return UrlError::MissingHost;
                }
                // The text after the last "@" is read again as the host.
                pointer_ -= static_cast<std::ptrdiff_t>(buffer_.size()) + 1;
                buffer_.clear();
                state_ = State::Host;
            } else {
                buffer_ += static_cast<char>(c);
            }
            break;

        case State::Host:
            if (c == ':' && !inside_brackets_) {
                if (buffer_.empty()) {
                    return UrlError::MissingHost;
                }
                auto host = url_detail::parse_host(buffer_, !special_);
                if (!host) {
                    return host.error();
                }
                url_.host = std::move(*host);
                buffer_.clear();
                state_ = State::Port;
            } else if (c == eof || slash || c == '?' || c == '#') {
                --pointer_;
                if (special_ && buffer_.empty()) {
                    return UrlError::MissingHost;
                }
                auto host = url_detail::parse_host(buffer_, !special_);
                if (!host) {
                    return host.error();
                }
                url_.host = std::move(*host);
                buffer_.clear();
                state_ = State::PathStart;
            } else {
                if (c == '[') {
                    inside_brackets_ = true;
                } else if (c == ']') {
                    inside_brackets_ = false;
                }
                buffer_ += static_cast<char>(c);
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
                --pointer_;
                if (is_windows_drive_letter(buffer_)) {
                    // "file://C|/": the drive letter is the path's first segment, not a host.
                    state_ = State::Path;
                } else if (buffer_.empty()) {
                    url_.host = Host{};
                    state_ = State::PathStart;
                } else {
                    auto host = url_detail::parse_host(buffer_, false);
                    if (!host) {
                        return host.error();
                    }
                    if (host->kind == HostKind::Domain && host->name == "localhost") {
                        *host = Host{};
                    }
                    url_.host = std::move(*host);
                    buffer_.clear();
                    state_ = State::PathStart;
                }
            } else {
                buffer_ += static_cast<char>(c);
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
                if (is_double_dot_segment(buffer_)) {
                    shorten_path(url_);
                    if (!slash) {
                        url_.path += '/';
                    }
                } else if (is_single_dot_segment(buffer_)) {
                    if (!slash) {
                        url_.path += '/';
                    }
                } else {
                    if (url_.scheme == "file" && url_.path.empty() &&
                        is_windows_drive_letter(buffer_)) {
                        buffer_[1] = ':';
                    }
                    url_.path += '/';
                    url_.path += buffer_;
                }
                buffer_.clear();
                if (c == '?') {
                    url_.query.emplace();
                    state_ = State::Query;
                } else if (c == '#') {
                    url_.fragment.emplace();
                    state_ = State::Fragment;
                }
            } else {
                percent_encode_byte_append(buffer_, static_cast<unsigned char>(c), EncodeSet::Path);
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
                percent_encode_byte_append(url_.path, static_cast<unsigned char>(c),
                                           EncodeSet::C0Control);
            }
            break;

        case State::Query:
            if (c == '#') {
                url_.fragment.emplace();
                state_ = State::Fragment;
            } else if (c != eof) {
                percent_encode_byte_append(*url_.query, static_cast<unsigned char>(c),
                                           special_ ? EncodeSet::SpecialQuery : EncodeSet::Query);
            }
            break;

        case State::Fragment:
            if (c != eof) {
                percent_encode_byte_append(*url_.fragment, static_cast<unsigned char>(c),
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
    return Parser(input, base).run();
}

std::expected<Url, UrlError> parse_url(std::string_view text, const Url& base) {
    return parse_url(text, &base);
}

}  // namespace vorlamen::vault
