// Prints the site name of each address read from standard input, one a line, or "-" for none:
// the C++ side of site_name_check.py.

#include <iostream>
#include <string>

#include "icons/site_name.h"
#include "vault/web/url.h"

int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        const auto url = vorlamen::vault::parse_url(line);
        const std::optional<std::string> name =
            url ? vorlamen::command::site_name(*url) : std::nullopt;
        std::cout << name.value_or("-") << '\n';
    }
    return 0;
}
