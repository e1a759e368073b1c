// Every check of a saving request on fields split from the input at each newline: the url, the
// rp id ("-" for none), a user name or provider, a password or account, a one-time-code link,
// credential ids separated by ",", a challenge and a user id.
//
// Each check gives a checked value within its bounds or `invalid_input` with one of its own field
// names, without undefined behaviour; a checked rp id is the page's host or a registrable domain
// the host ends in.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/request_checks.h"
#include "fuzz_check.h"
#include "vault/base/unicode.h"

namespace {

using namespace vorlamen;
using fuzz::require;

std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(separator, start);
        parts.emplace_back(text.substr(start, end - start));
        if (end == std::string_view::npos) {
            return parts;
        }
        start = end + 1;
    }
}

template <class T>
void require_refused_as(const std::expected<T, bridge::BridgeError>& result,
                        std::set<std::string_view> fields) {
    if (!result) {
        require(result.error().code == bridge::BridgeErrorCode::InvalidInput);
        require(fields.contains(result.error().detail));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> fields = split(text, '\n');
    fields.resize(8);
    const std::string& url = fields[0];
    const std::optional<std::string_view> rp_id =
        fields[1] == "-" ? std::nullopt : std::optional<std::string_view>(fields[1]);

    auto login = bridge::check_login_input(url, fields[2], vault::SecretString(fields[3]));
    require_refused_as(login, {"url", "username", "password"});
    if (login) {
        require(login->user_name.size() <= bridge::max_user_name_bytes);
        require(!login->password.empty() && login->password.size() <= bridge::max_password_bytes);
        require(login->user_name.view() == vault::trim(login->user_name.view()));
    }
    auto sign_in = bridge::check_sign_in_input(url, fields[2], fields[3]);
    require_refused_as(sign_in, {"url", "provider", "account"});
    if (sign_in) {
        require(!sign_in->provider.empty() &&
                sign_in->provider.size() <= bridge::max_provider_bytes);
        require(sign_in->account.size() <= bridge::max_account_bytes);
    }
    require_refused_as(bridge::check_code_input(url, vault::SecretString(fields[4])),
                       {"url", "link"});

    for (const auto& asked : {std::optional<std::string_view>(), rp_id}) {
        auto site = bridge::check_webauthn_site(url, asked);
        require_refused_as(site, {"url", "rpId"});
        if (site) {
            const std::string& host = site->page.host->name;
            require(site->rp_id == host || (host.ends_with("." + site->rp_id) &&
                                            vault::registrable_domain(site->rp_id).has_value()));
            require(!asked || site->rp_id.size() == asked->size());
        }
    }

    const std::vector<std::string> ids =
        fields[5].empty() ? std::vector<std::string>{} : split(fields[5], ',');
    auto decoded = bridge::decode_credential_ids(ids);
    require_refused_as(decoded, {"credential"});
    if (decoded) {
        require(decoded->size() == ids.size() && ids.size() <= bridge::max_credential_ids);
        for (const auto& id : *decoded) {
            require(!id.empty() && id.size() <= bridge::max_credential_id_bytes);
        }
    }
    for (const auto& [field, value, largest] :
         {std::tuple{"challenge", &fields[6], bridge::max_challenge_bytes},
          std::tuple{"userId", &fields[7], bridge::max_user_id_bytes}}) {
        auto bytes = bridge::decode_base64url_field(field, *value, largest);
        require_refused_as(bytes, {field});
        if (bytes) {
            require(!bytes->empty() && bytes->size() <= largest);
        }
    }
    return 0;
}
