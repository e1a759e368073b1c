/*
 * Finds the last separator first, which settles what is still unfinished, then cuts the part
 * before it at every separator.
 */
#include "design/inputs/chip_text.h"

namespace vorlamen::design {

ChipText split_chip_text(std::string_view text) {
    ChipText result;
    const std::size_t last = text.find_last_of(chip_separators);
    if (last == std::string_view::npos) {
        result.rest = std::string(text);
        return result;
    }
    result.rest = std::string(text.substr(last + 1));
    // "a, b;c" leaves `rest` as "c" and `done` as "a, b", cut into "a", "" and "b".
    const std::string_view done = text.substr(0, last);
    std::size_t from = 0;
    while (true) {
        const std::size_t at = done.find_first_of(chip_separators, from);
        if (at == std::string_view::npos) {
            result.finished.push_back(done.substr(from));
            break;
        }
        result.finished.push_back(done.substr(from, at - from));
        from = at + 1;
    }
    return result;
}

}  // namespace vorlamen::design
