// The program's start-up inputs on arbitrary bytes: the command line (the bytes cut into
// arguments at each NUL, as the kernel hands them over) and the server address text. Neither
// crashes; a flag counts only when an argument, wherever it stands, is exactly it; an address
// that is taken is https, or http on the loopback, and its path ends with "/". The links kept
// are the arguments a plain check finds to be own links ("vorlamen:" in any letter case) or
// one-time-code links, UTF-8 and at most the longest length, the first of them up to the count.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/entry/command_line.h"
#include "base/entry/data_folder.h"
#include "fuzz_check.h"
#include "fuzz_text.h"
#include "vault/totp/totp.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlamen;
    using fuzz::require;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    std::vector<std::string_view> arguments;
    for (std::size_t from = 0; from <= text.size();) {
        const std::size_t nul = std::min(text.find('\0', from), text.size());
        arguments.push_back(text.substr(from, nul - from));
        from = nul + 1;
    }
    const CommandLine line = parse_command_line(arguments);
    const auto given = [&](std::string_view flag) {
        return std::find(arguments.begin(), arguments.end(), flag) != arguments.end();
    };
    if (given("--toggle")) {
        require(line.request == InstanceRequest::Toggle);
    } else if (given("--start-hidden")) {
        require(line.request == InstanceRequest::Hidden);
    } else {
        require(line.request == InstanceRequest::Show);
    }
    std::vector<std::string> links;
    for (const std::string_view argument : arguments) {
        std::string scheme(argument.substr(0, argument.find(':')));
        for (char& c : scheme) {
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        }
        const bool own = argument.find(':') != std::string_view::npos && scheme == "vorlamen";
        const bool code = vault::is_one_time_code_link(argument);
        if ((own || code) && argument.size() <= max_link_bytes && fuzz::valid_utf8(argument) &&
            links.size() < max_opened_links) {
            links.emplace_back(argument);
        }
    }
    require(std::ranges::equal(line.links, links));
    require(line.take_over_budget == (given("--takes-over") ? take_over_attempts : 0));
    require(request_from_byte(static_cast<std::uint8_t>(request_byte(line.request))) ==
            line.request);

    if (auto url = api_base_url_from(text)) {
        require(url->scheme == "https" || (url->scheme == "http" && url->host.has_value()));
        require(!url->opaque_path && url->path.ends_with('/'));
    } else {
        (void)describe(url.error());
    }
    return 0;
}
