/*
 * Maps a field id to a box width by its raw number, and counts the code points of UTF-8 text by
 * stepping through it.
 */
#include "command/form/model/field_box.h"

#include "vault/base/unicode.h"

namespace vorlamen::command::form {

std::optional<int> field_box_width(vault::FieldId id) noexcept {
    switch (static_cast<unsigned>(id)) {
        case 7:
        case 8:
        case 9:
        case 20:
        case 21:
        case 29:
            return 160;
        case 16:
        case 25:
            return 200;
        case 14:
        case 19:
        case 22:
            return 280;
        case 13:
        case 15:
            return 360;
        case 17:
        case 18:
        case 23:
        case 24:
            return 440;
        default:
            return std::nullopt;
    }
}

std::size_t count_scalar_values(std::string_view text) noexcept {
    std::size_t count = 0;
    for (std::size_t at = 0; at < text.size(); ++count) {
        // The step is the decoded byte length: a two-byte "é" moves the offset from 0 to 2 and
        // counts once. The loop ends only if no length is zero.
        at += vault::code_point_at(text, at).length;
    }
    return count;
}

}  // namespace vorlamen::command::form
