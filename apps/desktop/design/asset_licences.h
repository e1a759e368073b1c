#pragma once

#include <QByteArray>

#include <span>
#include <string_view>

namespace vorlamen::design {

// A third-party work built into the program's assets, for the About page.
struct AssetLicence {
    std::string_view name;
    std::string_view version;
    std::string_view licence;  // SPDX form where one exists
    std::string_view text_resource;
};

// Rubik, JetBrains Mono, Lucide (with the notice of its Feather-derived icons), Simple Icons and
// the flags, with the versions the build used.
[[nodiscard]] std::span<const AssetLicence> asset_licences();

// The licence text of `licence`, lent for the whole run.
[[nodiscard]] QByteArray asset_licence_text(const AssetLicence& licence);

}  // namespace vorlamen::design
