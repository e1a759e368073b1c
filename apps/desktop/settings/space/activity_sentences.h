#pragma once

// The sentence that tells one event of a space's log, and the labels of the log's categories.
// Plain data in, plain parts out: no vault access and no drawing here.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "settings/space/loaded_space.h"
#include "sync/records/shared_vault.h"
#include "sync/spaces/space_audit.h"
#include "vault/base/transcript.h"

namespace vorlamen::settings::space {

// One run of a sentence; emphasised runs name people.
struct SentencePart {
    std::string text;
    bool emphasised = false;
    friend bool operator==(const SentencePart&, const SentencePart&) = default;
};

// The text of a translation key, or the key itself when no table holds it.
using TextLookup = std::function<std::string(std::string_view key)>;

// `translate` in the current locale for a key put together at run time.
[[nodiscard]] std::string current_text(std::string_view key);

// The titles of the live items the events name, read once per rebuild by the caller (the vault
// is not touched here). An item missing from the map reads as "an item".
using ItemTitles = std::map<vault::IdBytes, std::string>;

// The titles of the items of `ids` that the vault holds outside the trash, read under one hold
// of its lock; each decrypted item is dropped (its secrets wiped) once its title is taken.
// Empty when the vault is locked or its lock fails.
[[nodiscard]] ItemTitles read_item_titles(sync::SharedVault& vault,
                                          const std::vector<vault::IdBytes>& ids);

// The distinct items that `events` name as their target, in first-seen order.
[[nodiscard]] std::vector<vault::IdBytes> named_items(const std::vector<sync::AuditJson>& events);

// One run of a page's sentence: where its text lies in the page's text.
struct SentenceRun {
    std::uint32_t begin = 0;
    std::uint32_t size = 0;
    bool emphasised = false;
};

// The sentences of a page of events, one per event in order, their texts held in one buffer.
class PageSentences {
  public:
    [[nodiscard]] std::size_t size() const noexcept { return ends_.size(); }
    [[nodiscard]] bool empty() const noexcept { return ends_.empty(); }
    // The runs of sentence `index` (< size()).
    [[nodiscard]] std::span<const SentenceRun> runs(std::size_t index) const noexcept;
    [[nodiscard]] std::string_view text(const SentenceRun& run) const noexcept {
        return std::string_view(text_).substr(run.begin, run.size);
    }
    // Sentence `index` as parts of its own.
    [[nodiscard]] std::vector<SentencePart> parts(std::size_t index) const;

  private:
    friend class PageWriter;
    std::string text_;
    std::vector<SentenceRun> runs_;
    std::vector<std::uint32_t> ends_;  // one past each sentence's last run
};

// The sentences of `events`, as `activity_sentence` tells each. The space's people and groups
// are looked up by id through an index built once per call.
[[nodiscard]] PageSentences activity_sentences(std::span<const sync::AuditJson> events,
                                               const LoadedSpace& space, const ItemTitles& titles);
[[nodiscard]] PageSentences activity_sentences(std::span<const sync::AuditJson> events,
                                               const LoadedSpace& space, const ItemTitles& titles,
                                               const TextLookup& lookup);

// The event as parts whose texts, joined, are the sentence. An action without a text of its own
// gives one plain part holding the raw action; an unknown placeholder an empty plain part; a
// "%{" without "}" keeps the rest as plain text. Never empty. Texts come from `lookup`, or
// without one from the current language, whose split texts are kept between calls.
[[nodiscard]] std::vector<SentencePart> activity_sentence(const sync::AuditJson& event,
                                                          const LoadedSpace& space,
                                                          const ItemTitles& titles);
[[nodiscard]] std::vector<SentencePart> activity_sentence(const sync::AuditJson& event,
                                                          const LoadedSpace& space,
                                                          const ItemTitles& titles,
                                                          const TextLookup& lookup);

// The emphasised name of the member with `user_id`, or "someone".
[[nodiscard]] SentencePart person_label(const std::vector<SpaceMember>& members,
                                        const std::optional<vault::IdBytes>& user_id,
                                        const TextLookup& lookup = current_text);

// The log's categories in the kind menu's order: the word the server filters on and its label.
struct ActivityCategory {
    std::string_view word;
    std::string_view label_key;
};
inline constexpr std::array<ActivityCategory, 7> activity_categories{{
    {"member", "spaceWindow.categoryPeople"},
    {"invitation", "spaceWindow.categoryInvitations"},
    {"group", "spaceWindow.categoryGroups"},
    {"item", "spaceWindow.categoryItems"},
    {"policy", "spaceWindow.categoryRules"},
    {"space", "spaceWindow.categorySpace"},
    {"outside", "spaceWindow.categoryOutside"},
}};

// The label of a category word; a word outside the list reads "Outside".
[[nodiscard]] std::string activity_category_label(std::string_view word,
                                                  const TextLookup& lookup = current_text);

// The joined text of `parts`.
[[nodiscard]] std::string joined_text(const std::vector<SentencePart>& parts);

}  // namespace vorlamen::settings::space
