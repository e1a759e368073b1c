/*
 * Writes a desktop entry for the program and makes it the default for three link schemes through
 * xdg-mime, passing over a scheme whose default is another entry. The text is built first, then
 * the present defaults are read, then the file is written, and only then are defaults set. Any
 * failure returns at once, and steps already done stay done.
 */
#include "platform/url_handler.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "platform/autostart.h"
#include "platform/executables.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/process.h"

namespace vorlamen::platform {
namespace {

// The MimeType line in url_handler_entry_text lists the same three types, so a scheme added here
// has to be added there too.
constexpr std::array<std::string_view, 3> schemes = {
    "x-scheme-handler/vorlamen", "x-scheme-handler/otpauth", "x-scheme-handler/otpauth-migration"};

// The default desktop entry for `type`, "" when there is none.
std::expected<std::string, UrlHandlerError> default_for(const std::filesystem::path& xdg_mime,
                                                        std::string_view type) {
    // A failed run is an error, while a run that prints nothing is a valid answer: no default is
    // set.
    const std::vector<std::string> arguments = {"query", "default", std::string(type)};
    auto output = run_for_output(xdg_mime, arguments);
    if (!output) {
        return std::unexpected(UrlHandlerError{UrlHandlerErrorKind::XdgMime, {}});
    }
    std::string name = std::move(*output);
    // The name is compared as a whole later, so the line end must go: "other.desktop\n" becomes
    // "other.desktop", and a lone newline becomes "".
    while (!name.empty() && (name.back() == '\n' || name.back() == ' ')) {
        name.pop_back();
    }
    return name;
}

std::expected<void, UrlHandlerError> make_default(const std::filesystem::path& xdg_mime,
                                                  std::string_view type) {
    const std::vector<std::string> arguments = {"default", std::string(url_handler_entry_name),
                                                std::string(type)};
    // Only success matters here; what xdg-mime prints is dropped.
    if (!run_for_output(xdg_mime, arguments)) {
        return std::unexpected(UrlHandlerError{UrlHandlerErrorKind::XdgMime, {}});
    }
    return {};
}

// The ranges are spelled out so that the answer doesn't depend on the locale. A space, a quote, a
// percent sign or any byte of a non-ASCII letter fails.
bool needs_no_quotes(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
           c == '.' || c == '_' || c == '-' || c == '+';
}

}  // namespace

std::string describe(const UrlHandlerError& error) {
    // Only Write carries an error code worth showing; the other kinds are built with an empty one.
    switch (error.kind) {
        case UrlHandlerErrorKind::InvalidPath:
            return "the app's path isn't text a desktop entry can hold";
        case UrlHandlerErrorKind::Write:
            return error.code.message();
        case UrlHandlerErrorKind::NoXdgMime:
            return "xdg-mime is not installed";
        case UrlHandlerErrorKind::XdgMime:
            return "xdg-mime failed";
    }
    return "xdg-mime failed";
}

std::expected<std::string, UrlHandlerError> url_handler_entry_text(
    const std::filesystem::path& program) {
    // This call also decides whether the path can be held at all, so it runs even when its text is
    // replaced below. "/opt/vorlamen/app" gets the unquoted form, while "/opt/My App/app" keeps
    // this one. An empty path would pass all_of, hence the separate test for it.
    auto text = autostart_entry_text("Vorlamen", program, "%u");
    if (!text) {
        return std::unexpected(UrlHandlerError{UrlHandlerErrorKind::InvalidPath, {}});
    }
    // xdg-open's own reading of an entry, where no desktop environment opens the link, takes
    // the first word of Exec as it stands, quotes included: a path that needs no quotes gets
    // none.
    if (!program.native().empty() && std::ranges::all_of(program.native(), needs_no_quotes)) {
        *text =
            "[Desktop Entry]\nType=Application\nName=Vorlamen\nExec=" + program.native() + " %u\n";
    }
    *text +=
        "MimeType=x-scheme-handler/vorlamen;x-scheme-handler/otpauth;"
        "x-scheme-handler/otpauth-migration;\nNoDisplay=true\n";
    return std::move(*text);
}

std::expected<void, UrlHandlerError> register_url_handler(
    const std::filesystem::path& program, const std::filesystem::path& applications_folder,
    const std::filesystem::path& xdg_mime) {
    auto text = url_handler_entry_text(program);
    if (!text) {
        return std::unexpected(text.error());
    }
    // Read before our entry is written: once it is, xdg-mime names it for every scheme it lists
    // that has no default of its own.
    std::vector<std::string_view> ours_to_set;
    for (const std::string_view type : schemes) {
        auto current = default_for(xdg_mime, type);
        if (!current) {
            return std::unexpected(current.error());
        }
        // Our own entry counts as ours to set again, so registering twice ends in the same state.
        // With "other.desktop" as the answer the scheme is left out.
        if (current->empty() || *current == url_handler_entry_name) {
            ours_to_set.push_back(type);
        }
    }
    if (auto made = create_private_folders(applications_folder); !made) {
        return std::unexpected(UrlHandlerError{UrlHandlerErrorKind::Write, made.error()});
    }
    // The file name must be the one make_default passes to xdg-mime, which refers to an entry by
    // name.
    if (auto written = write_file_replacing(applications_folder / url_handler_entry_name, *text);
        !written) {
        return std::unexpected(UrlHandlerError{UrlHandlerErrorKind::Write, written.error()});
    }
    for (const std::string_view type : ours_to_set) {
        if (auto set = make_default(xdg_mime, type); !set) {
            return set;
        }
    }
    return {};
}

std::expected<void, UrlHandlerError> register_url_handler(const std::filesystem::path& program) {
    const auto data = xdg_data_folder();
    if (!data) {
        // A missing folder is reported as a Write error with a code, because describe takes its
        // text from that code.
        return std::unexpected(
            UrlHandlerError{UrlHandlerErrorKind::Write,
                            std::make_error_code(std::errc::no_such_file_or_directory)});
    }
    const auto xdg_mime = find_executable("xdg-mime", executable_folders());
    if (!xdg_mime) {
        return std::unexpected(UrlHandlerError{UrlHandlerErrorKind::NoXdgMime, {}});
    }
    return register_url_handler(program, *data / "applications", *xdg_mime);
}

}  // namespace vorlamen::platform
