// get_item, copy_field and copy_totp: one item named by its id, never an archived one.

#include "method_table.h"
#include "vault/totp/totp.h"

namespace vorlamen::bridge::methods {

namespace {

// `find_bridge_item`, with an archived item answered `not_found`.
std::expected<vault::Item, BridgeError> find_unarchived(const RequestContext& context,
                                                        std::string_view id_text) {
    auto item = find_bridge_item(view_of(context), id_text);
    // A failed lookup skips this test and is returned with its own error; only an item that was
    // found can be turned into `not_found` here.
    if (item && item->archived_at) {
        return std::unexpected(BridgeError::of(BridgeErrorCode::NotFound));
    }
    return item;
}

}  // namespace

Done get_item(const MethodDeps&, RequestContext& context, const GetItemRequest& request) {
    auto item = find_unarchived(context, request.item);
    if (!item) {
        return fail(item.error());
    }
    auto detail = item_detail_of(view_of(context), *item);
    if (!detail) {
        return fail(detail.error());
    }
    return ok(ItemResult{std::move(*detail)});
}

// The value travels in the `CopyAction` beside the reply, and the reply itself is a bare
// `DoneResult`. The field's own `concealed` flag goes with it.
Done copy_field(const MethodDeps&, RequestContext& context, const CopyFieldRequest& request) {
    auto item = find_unarchived(context, request.item);
    if (!item) {
        return fail(item.error());
    }
    std::optional<FieldValue> value = field_value(*item, request.field);
    if (!value) {
        return fail(BridgeError::of(BridgeErrorCode::NotFound));
    }
    return ok(DoneResult{}, CopyAction{std::move(value->text), value->concealed});
}

Done copy_totp(const MethodDeps& deps, RequestContext& context, const CopyTotpRequest& request) {
    auto item = find_unarchived(context, request.item);
    if (!item) {
        return fail(item.error());
    }
    const vault::Login* login = item->content.login();
    // `login()` is null for an item of another kind. That case and a login without a code get the
    // same answer, and the null test must come first because the second one dereferences.
    if (login == nullptr || !login->totp) {
        return fail(BridgeError::of(BridgeErrorCode::NotFound));
    }
    // The code is the one valid at the time `clock_of` gives. It is marked concealed
    // unconditionally, where `copy_field` takes the flag from the field.
    vault::TotpCode code = vault::current_code(*login->totp, clock_of(deps));
    return ok(DoneResult{}, CopyAction{std::move(code.code), true});
}

}  // namespace vorlamen::bridge::methods
