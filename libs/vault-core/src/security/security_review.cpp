#include "vault/security/security_review.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "platform/log.h"
#include "vault/base/encoding.h"
#include "vault/crypto/safety_code.h"
#include "vault/model/password_strength.h"
#include "vault/store/item_rows.h"
#include "vault/store/items.h"

namespace vorlamen::vault {

namespace {

inline constexpr std::size_t salt_random_bytes = 16;

// Floor division: times before 1970 fall to the start of their own day.
constexpr std::int64_t day_of(std::int64_t millis) noexcept {
    std::int64_t day = millis / day_millis;
    if (millis % day_millis < 0) {
        --day;
    }
    return day;
}

// Days from 1970-01-01 to the proleptic Gregorian date (H. Hinnant's days_from_civil), for any
// year a card can store and the one after it.
constexpr std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day) noexcept {
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto year_of_era = static_cast<unsigned>(year - era * 400);
    const unsigned day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned day_of_era =
        year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * 146097 + static_cast<std::int64_t>(day_of_era) - 719468;
}

std::string fingerprint(std::string_view salt, const SecretString& password) {
    return password_fingerprint(as_bytes(salt), password.view());
}

void count_login(ReviewContext& context, std::string_view salt, const Item& item) {
    const Login* login = item.content.login();
    if (login != nullptr && !login->password.empty()) {
        context.add(item.id, fingerprint(salt, login->password));
    }
}

}  // namespace

std::vector<SharedItem> list_live_items(VaultStore& store) {
    // Locked is the normal state of a closed vault: nothing to review, nothing to report.
    if (!store.is_unlocked()) {
        return {};
    }
    // The rows and each row's reading come from one snapshot, so that a row another connection
    // deletes or saves again meanwhile is not taken for one that does not open; it also holds the
    // database's shared lock once for the whole pass instead of once per row.
    auto reading = store.read_transaction();
    if (!reading) {
        platform::log_failure("could not list the items for the security review",
                              reading.error().message());
        return {};
    }
    // The store's listing shares the items its cache holds and opens the others on several
    // threads; only when it fails are the rows read one by one below.
    if (auto listed = list_items(store, ItemFilter::Live)) {
        std::vector<SharedItem> items;
        items.reserve(listed->size());
        for (SharedItem& item : *listed) {
            if (!item->archived_at.has_value()) {
                items.push_back(std::move(item));
            }
        }
        (void)reading->commit();
        return items;
    } else if (listed.error() == VaultErrorKind::Locked) {
        return {};
    }
    auto rows = list_item_rows(store, ItemFilter::Live);
    if (!rows) {
        if (rows.error() != VaultErrorKind::Locked) {
            platform::log_failure("could not list the items for the security review",
                                  rows.error().message());
        }
        return {};
    }
    // One damaged row must not hide the findings of every other item, so it is skipped and
    // reported instead of ending the listing.
    std::vector<SharedItem> items;
    items.reserve(rows->size());
    std::size_t skipped = 0;
    std::string first_error;
    for (const ItemRowRef& row : *rows) {
        auto item = read_item_row(store, row.id, row.nonce);
        if (!item) {
            if (skipped++ == 0) {
                first_error = item.error().message();
            }
            continue;
        }
        if (item->archived_at.has_value()) {
            continue;
        }
        items.emplace_back(std::move(*item));
    }
    (void)reading->commit();  // nothing was written; a failure only rolls back the reads
    if (skipped > 0) {
        platform::log_failure(
            "the security review skipped " + std::to_string(skipped) + " items that do not open",
            first_error);
    }
    return items;
}

ReviewContext ReviewContext::build(std::string_view salt, std::span<const Item> items) {
    ReviewContext context;
    context.reserve(items.size());
    for (const Item& item : items) {
        count_login(context, salt, item);
    }
    return context;
}

ReviewContext ReviewContext::build(
    std::span<const std::pair<ItemId, std::string_view>> fingerprints) {
    ReviewContext context;
    context.reserve(fingerprints.size());
    for (const auto& [id, print] : fingerprints) {
        context.add(id, print);
    }
    return context;
}

ReviewContext ReviewContext::build(std::string_view salt, std::span<const SharedItem> items) {
    ReviewContext context;
    context.reserve(items.size());
    for (const SharedItem& shared : items) {
        count_login(context, salt, *shared);
    }
    return context;
}

void ReviewContext::reserve(std::size_t logins) {
    uses.reserve(logins);
    owner.reserve(logins);
}

void ReviewContext::add(const ItemId& id, std::string_view fingerprint) {
    std::string print(fingerprint);
    ++uses[print];
    owner.insert_or_assign(id, std::move(print));
}

ReviewFacts review_facts(const Item& item, std::string_view salt) {
    ReviewFacts facts;
    if (const Login* login = item.content.login(); login != nullptr) {
        if (!login->password.empty()) {
            facts.fingerprint = fingerprint(salt, login->password);
            facts.weak = password_strength_bits(login->password.view()) < weak_below_bits;
        }
        return facts;
    }
    facts.expiry = expiry_instant(item);
    return facts;
}

std::optional<std::int64_t> expiry_instant(const Item& item) noexcept {
    if (const CreditCard* card = item.content.credit_card();
        card != nullptr && card->expiry.has_value()) {
        // The month is only width-checked when read, so anything from 12 up is December.
        const std::int64_t year = card->expiry->year;
        const unsigned month = card->expiry->month;
        const std::int64_t next_year = month < 12 ? year : year + 1;
        const unsigned next_month = month < 12 ? month + 1 : 1;
        return (days_from_civil(next_year, next_month, 1) - 1) * day_millis;
    }
    if (const ApiKey* key = item.content.api_key(); key != nullptr) {
        return key->expires_at;
    }
    return std::nullopt;
}

std::vector<Finding> findings_from_facts(const ItemId& id, const ReviewFacts& facts,
                                         const SecurityState& state, const ReviewContext& context,
                                         std::int64_t now) {
    std::vector<Finding> findings;
    if (facts.fingerprint) {
        const std::string& print = *facts.fingerprint;
        if (state.breach_check) {
            const auto breach = state.breaches.find(print);
            if (breach != state.breaches.end() && breach->second.count != 0) {
                findings.push_back(
                    {FindingKind::Breached, print, std::nullopt, 0, breach->second.count});
            }
        }
        std::uint64_t others = 0;
        if (const auto uses = context.uses.find(print); uses != context.uses.end()) {
            others = uses->second;
        }
        // The item's own entry counts only when it holds the password being reviewed.
        if (const auto own = context.owner.find(id);
            own != context.owner.end() && own->second == print && others > 0) {
            --others;
        }
        if (others > 0) {
            findings.push_back({FindingKind::Reused, print, std::nullopt, others, 0});
        }
        if (facts.weak) {
            findings.push_back({FindingKind::Weak, print, std::nullopt, 0, 0});
        }
        return findings;
    }
    if (!facts.expiry) {
        return findings;
    }
    const std::int64_t instant = *facts.expiry;
    // Compared as day numbers, which cannot overflow near the ends of the 64-bit range:
    // before today's start, or less than 30 days after it.
    const std::int64_t today = day_of(now);
    const std::int64_t expiry_day = day_of(instant);
    static_assert(expiring_soon_millis + 1 == 30 * day_millis);
    if (expiry_day < today) {
        findings.push_back({FindingKind::Expired, std::to_string(instant), instant, 0, 0});
    } else if (expiry_day < today + 30) {
        findings.push_back({FindingKind::ExpiringSoon, std::to_string(instant), instant, 0, 0});
    }
    return findings;
}

std::vector<Finding> findings_for_item(const SecurityState& state, const Item& item,
                                       const ReviewContext& context, std::int64_t now) {
    return findings_from_facts(item.id, review_facts(item, state.salt.view()), state, context, now);
}

std::expected<void, VaultError> dismiss_finding(VaultStore& store, const ItemId& id,
                                                FindingKind kind, const platform::Clock& clock,
                                                platform::RandomSource& random) {
    auto trashed = item_trashed_at(store, id);
    if (!trashed) {
        return std::unexpected(std::move(trashed.error()));
    }
    if (trashed->has_value()) {
        return std::unexpected(VaultError::item_not_found(id));
    }
    auto item = read_item(store, id);
    if (!item) {
        return std::unexpected(std::move(item.error()));
    }
    const std::int64_t now = platform::now_millis(clock);

    auto object = load_security_json(store);
    if (!object) {
        return std::unexpected(std::move(object.error()));
    }
    if (const auto salt = object->string_member("salt"); !salt || salt->empty()) {
        std::array<std::uint8_t, salt_random_bytes> fresh{};
        // Without randomness the record stays without a salt and the dismissal goes on.
        if (platform::random_bytes(fresh, random)) {
            const SecretString salt_text = encode_base64_secret(fresh);
            object->set("salt", SecurityJson::text(salt_text.view()));
        }
        sodium_memzero(fresh.data(), fresh.size());
    }
    SecurityState state;
    {
        const SecretBytes text = object->to_text();
        if (auto read = read_security_state(
                std::string_view(reinterpret_cast<const char*>(text.data()), text.size()))) {
            state = std::move(*read);
        }
    }

    const std::vector<SharedItem> live = list_live_items(store);
    const ReviewContext context = ReviewContext::build(state.salt.view(), live);
    const std::vector<Finding> findings = findings_for_item(state, *item, context, now);
    const auto finding = std::find_if(findings.begin(), findings.end(),
                                      [&](const Finding& f) { return f.kind == kind; });
    if (finding == findings.end()) {
        return {};
    }

    const std::string id_text = id.to_string();
    SecurityJson dismissed = dismissals_without(*object, id_text, kind);
    SecurityJson entry;
    entry.set("item_id", SecurityJson::text(id_text));
    entry.set("kind", SecurityJson::text(as_str(kind)));
    entry.set("basis", SecurityJson::text(finding->basis));
    dismissed.push_back(std::move(entry));
    object->set("dismissed", std::move(dismissed));
    return save_security_json(store, *object, random);
}

std::expected<void, VaultError> show_finding_again(VaultStore& store, const ItemId& id,
                                                   FindingKind kind,
                                                   platform::RandomSource& random) {
    auto object = load_security_json(store);
    if (!object) {
        return std::unexpected(std::move(object.error()));
    }
    object->set("dismissed", dismissals_without(*object, id.to_string(), kind));
    return save_security_json(store, *object, random);
}

}  // namespace vorlamen::vault
