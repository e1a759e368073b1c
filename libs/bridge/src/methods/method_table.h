#pragma once

// The methods of each group, for the dispatch table.

#include "bridge/methods.h"

namespace vorlamen::bridge::methods {

[[nodiscard]] Done ok(ReplyResult result, std::optional<PostAction> post = std::nullopt);
[[nodiscard]] Done fail(BridgeError error);
[[nodiscard]] VaultView view_of(const RequestContext& context);
[[nodiscard]] const platform::Clock& clock_of(const MethodDeps& deps);

// status, search, show_app, show_page
[[nodiscard]] Done status(const MethodDeps&, RequestContext&, const StatusRequest&);
[[nodiscard]] Done search(const MethodDeps&, RequestContext&, const SearchRequest&);
[[nodiscard]] Done show_app(const MethodDeps&, RequestContext&, const ShowAppRequest&);
[[nodiscard]] Done show_page(const MethodDeps&, RequestContext&, const ShowPageRequest&);
// get_item, copy_field, copy_totp
[[nodiscard]] Done get_item(const MethodDeps&, RequestContext&, const GetItemRequest&);
[[nodiscard]] Done copy_field(const MethodDeps&, RequestContext&, const CopyFieldRequest&);
[[nodiscard]] Done copy_totp(const MethodDeps&, RequestContext&, const CopyTotpRequest&);
// suggest, fill, fill_code
[[nodiscard]] Done suggest(const MethodDeps&, RequestContext&, const SuggestRequest&);
[[nodiscard]] Done fill(const MethodDeps&, RequestContext&, const FillRequest&);
[[nodiscard]] Done fill_code(const MethodDeps&, RequestContext&, const FillCodeRequest&);
// generate_password
[[nodiscard]] Done generate(const MethodDeps&, RequestContext&, const GeneratePasswordRequest&);

}  // namespace vorlamen::bridge::methods
