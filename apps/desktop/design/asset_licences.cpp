#include "design/asset_licences.h"

#include <array>

#include "design/app_assets.h"

namespace vorlamen::design {

namespace {

// Written by the asset build from the lock file and the installed Debian packages.
constexpr AssetLicence licences[] = {
#include "asset_licences.inc"
};

}  // namespace

std::span<const AssetLicence> asset_licences() {
    return licences;
}

QByteArray asset_licence_text(const AssetLicence& licence) {
    std::string_view path = licence.text_resource;
    path.remove_prefix(std::string_view(":/vorlamen/").size());
    return builtin_resource(path);
}

}  // namespace vorlamen::design
