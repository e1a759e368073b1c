#pragma once

#include <QString>

#include <cstdint>
#include <string_view>

namespace vorlamen::design {

// The element id of the pair (name, n): "name:n". Element ids are the widgets' objectName.
[[nodiscard]] inline QString element_id(std::string_view name, std::uint64_t n) {
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())) + u':' +
           QString::number(n);
}

}  // namespace vorlamen::design
