// The process checks behind the native host, on arbitrary bytes: the parent's id read from a
// /proc/<pid>/stat text, the program names compared with the browsers' and the caller check over a
// table of three processes the input describes. Each agrees with a plain reading written here:
// the stat text's second field after its last ")" is the parent (a stat line written with any
// name, parentheses, spaces and line breaks included, gives back its parent), a name is a browser
// exactly when, lower-cased and without one ".exe", it is one of the six names, and the caller
// passes exactly when its parent or grandparent can be read and runs a browser. A name is only a
// label: any process may pick one.
//
// Input: a flag byte, the parent's id (four bytes, little-endian), a state byte, a sized program
// name, the caller table (for the parent and the grandparent: a flag byte, then a sized name),
// then the stat text to the end.

#include <sys/types.h>

#include <charconv>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "native_host/browser_names.h"
#include "native_host/host.h"
#include "platform/peer_process.h"

namespace {

using namespace vorlamen;
using fuzz::require;

// The parent a /proc stat text names, read apart from the program's reader.
std::optional<pid_t> model_parent(std::string_view stat) {
    const std::size_t close = stat.rfind(')');
    if (close == std::string_view::npos) {
        return std::nullopt;
    }
    std::size_t at = close + 1;
    while (at < stat.size() && stat[at] == ' ') {
        ++at;
    }
    // The state: everything up to the next space, which must come.
    const std::size_t state_end = stat.find(' ', at);
    if (at == stat.size() || state_end == std::string_view::npos) {
        return std::nullopt;
    }
    at = state_end;
    while (at < stat.size() && stat[at] == ' ') {
        ++at;
    }
    const bool negative = at < stat.size() && stat[at] == '-';
    if (negative) {
        ++at;
    }
    std::int64_t value = 0;
    const std::size_t first = at;
    while (at < stat.size() && stat[at] >= '0' && stat[at] <= '9') {
        value = value * 10 + (stat[at] - '0');
        if (value > 2147483647LL + (negative ? 1 : 0)) {
            return std::nullopt;
        }
        ++at;
    }
    if (at == first || (at < stat.size() && stat[at] != ' ' && stat[at] != '\n')) {
        return std::nullopt;
    }
    if (negative && value != 0) {
        return std::nullopt;
    }
    return static_cast<pid_t>(value);
}

bool model_browser(std::string_view name) {
    std::string lower;
    for (const char c : name) {
        lower.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c);
    }
    if (lower.size() >= 4 && lower.substr(lower.size() - 4) == ".exe") {
        lower.resize(lower.size() - 4);
    }
    for (const char* known :
         {"brave", "chrome", "msedge", "chromium", "chromium-browser", "chromium-browse"}) {
        if (lower == known) {
            return true;
        }
    }
    return false;
}

struct Process {
    std::optional<pid_t> parent;      // none: unreadable
    std::optional<std::string> name;  // none: unreadable
};

class Table final : public platform::ProcessTable {
  public:
    std::map<pid_t, Process> processes;

    std::expected<std::filesystem::path, std::error_code> executable(pid_t) const override {
        return std::unexpected(std::make_error_code(std::errc::no_such_process));
    }
    std::expected<pid_t, std::error_code> parent(pid_t pid) const override {
        const auto found = processes.find(pid);
        if (found == processes.end() || !found->second.parent) {
            return std::unexpected(std::make_error_code(std::errc::no_such_process));
        }
        return *found->second.parent;
    }
    std::expected<std::string, std::error_code> name(pid_t pid) const override {
        const auto found = processes.find(pid);
        if (found == processes.end() || !found->second.name) {
            return std::unexpected(std::make_error_code(std::errc::permission_denied));
        }
        return *found->second.name;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    const std::uint8_t flags = input.byte();
    std::uint32_t parent_bits = 0;
    for (int i = 0; i < 4; ++i) {
        parent_bits |= std::uint32_t{input.byte()} << (8 * i);
    }
    const auto parent = static_cast<pid_t>(parent_bits & 0x7fffffffU);
    char state = static_cast<char>(input.byte());
    if (state == ' ' || state == ')' || state == '\0') {
        state = 'S';
    }
    const std::string_view program = input.sized_text();

    // A stat line written with any program name gives back its parent.
    const std::string line = std::to_string(1 + (flags & 0x3f)) + " (" + std::string(program) +
                             ") " + state + " " + std::to_string(parent) +
                             ((flags & 0x40) != 0 ? " 1 1 0 34816 -1 4194560\n" : "");
    const auto read_parent = platform::parent_from_stat(line);
    require(read_parent.has_value() && *read_parent == parent);

    // Names.
    const std::string normalized = native_host::normalize_image_name(program);
    require(normalized.size() <= program.size());
    require(native_host::is_known_browser_name(normalized) == model_browser(program));

    // The caller check over a table the input describes: self 10, its parent 20, then 30.
    Table table;
    constexpr pid_t self = 10;
    table.processes[self] = Process{20, std::nullopt};
    const std::uint8_t parent_flags = input.byte();
    const std::string parent_name(input.sized_text());
    const std::uint8_t grand_flags = input.byte();
    const std::string grand_name(input.sized_text());
    table.processes[20] =
        Process{(parent_flags & 1) != 0 ? std::optional<pid_t>(30) : std::nullopt,
                (parent_flags & 2) != 0 ? std::optional(parent_name) : std::nullopt};
    table.processes[30] =
        Process{std::nullopt, (grand_flags & 2) != 0 ? std::optional(grand_name) : std::nullopt};
    if ((flags & 0x80) != 0) {
        table.processes[self].parent.reset();
    }
    const auto browser = [&](pid_t pid) {
        const auto& process = table.processes[pid];
        return process.name && !process.name->empty() && model_browser(*process.name);
    };
    const bool expected =
        (flags & 0x80) == 0 && (browser(20) || ((parent_flags & 1) != 0 && browser(30)));
    require(native_host::check_caller(table, self) == expected);

    // Any stat text: the reader and the plain reading agree.
    const std::string_view stat = input.rest_text();
    const auto read = platform::parent_from_stat(stat);
    const auto model = model_parent(stat);
    require(read.has_value() == model.has_value());
    if (read) {
        require(*read == *model);
    } else {
        require(read.error() == std::errc::invalid_argument);
    }
    return 0;
}
