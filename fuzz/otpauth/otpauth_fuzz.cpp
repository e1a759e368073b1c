// import_otpauth_links and read_totp_text on any text, and the input as a migration
// payload inside a valid "data" pair. Every record that comes out keeps the bounds, writes a
// link that reads back to itself, and gives a code of its digits. The link test on the same text
// looks at its scheme alone.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "vault/base/encoding.h"
#include "vault/totp/totp.h"

namespace {

using namespace vorlamen::vault;

using vorlamen::fuzz::require;

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return lower(x) == lower(y); });
}

// The text before the first ":" (all of it without one) is "otpauth" or "otpauth-migration" in
// any ASCII letter case.
bool has_link_scheme(std::string_view text) {
    const std::string_view scheme = text.substr(0, text.find(':'));
    return equals_ignoring_ascii_case(scheme, "otpauth") ||
           equals_ignoring_ascii_case(scheme, "otpauth-migration");
}

void check(const TotpRecord& record, std::string_view label) {
    if (record.secret().empty() || record.digits() < totp_min_digits ||
        record.digits() > totp_max_digits || record.period() < totp_min_period ||
        record.period() > totp_max_period) {
        std::abort();
    }
    const auto back = read_otpauth_uri(otpauth_uri(record, label).view());
    if (!back || !(*back == record)) {
        std::abort();
    }
    const TotpCode code = current_code(record);
    if (code.code.size() != record.digits() || code.seconds_left < 1 ||
        code.seconds_left > record.period()) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    require(is_one_time_code_link(text) == has_link_scheme(text));

    for (const OtpauthEntry& entry : import_otpauth_links(text)) {
        check(entry.totp, entry.account.view());
    }
    if (const auto record = read_totp_text(text)) {
        check(*record, text);
    }

    std::string link = "otpauth-migration://offline?data=";
    for (const char c : encode_base64(ByteView(data, size))) {
        link += c == '+' ? "%2B" : c == '/' ? "%2F" : c == '=' ? "%3D" : std::string(1, c);
    }
    for (const OtpauthEntry& entry : import_otpauth_links(link)) {
        if (entry.totp.period() != 30) {
            std::abort();
        }
        check(entry.totp, entry.issuer.view());
    }

    // The field reader never hands out bytes outside its input.
    ByteView cursor(data, size);
    while (const auto field = next_field(cursor)) {
        if (!field->bytes.empty() && (field->bytes.data() < data ||
                                      field->bytes.data() + field->bytes.size() > data + size)) {
            std::abort();
        }
    }
    return 0;
}
