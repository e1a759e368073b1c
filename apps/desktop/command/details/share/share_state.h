#pragma once

// The details page's share and keep sheets and its share list, held by the page while open.
// Empty here; the sharing and keeping operations fill them.

namespace vorlamen::command::details {

struct DetailsShareSheet {
    friend bool operator==(const DetailsShareSheet&, const DetailsShareSheet&) = default;
};
struct DetailsKeepSheet {
    friend bool operator==(const DetailsKeepSheet&, const DetailsKeepSheet&) = default;
};
struct ShareAccess {
    friend bool operator==(const ShareAccess&, const ShareAccess&) = default;
};

}  // namespace vorlamen::command::details
