#pragma once

// The default region: the two-letter code in which phone numbers typed without a country code are
// read, worked out once per run from $VORLAMEN_REGION, the preferred UI languages, or their
// language.

#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vorlamen::i18n {

// The region of a language tag or of a bare two-byte value, upper-cased. Separators are "-", "_",
// "." and "@". Without one, the text is the region when it is exactly two bytes (of any kind:
// "12" stays "12"). With one, the language part up to the first separator is skipped and the
// first later segment of exactly two ASCII letters is the region ("zh-Hant-TW" gives "TW",
// "pt_BR.UTF-8@euro" gives "BR", "es-419" none).
[[nodiscard]] std::optional<std::string> region_from_tag(std::string_view text);

// The rule behind `default_region`, over its inputs: `variable` (the value of $VORLAMEN_REGION,
// none when unset or not UTF-8) through `region_from_tag`; else the first of `languages` that
// gives a region through `region_from_tag` (a bare two-letter value such as "pt" gives "PT");
// else "BR" when the first language that is Portuguese or English is Portuguese, "US" otherwise.
[[nodiscard]] std::string default_region_from(std::optional<std::string_view> variable,
                                              std::span<const std::string> languages);

// A value computed on first use and kept: a second caller that comes while the first computes
// waits for it, and `compute` runs once.
class OnceText {
  public:
    [[nodiscard]] const std::string& get(const std::function<std::string()>& compute);

  private:
    std::once_flag once_;
    std::string value_;
};

// `default_region_from` of $VORLAMEN_REGION and `platform::preferred_ui_languages()` as they are
// now.
[[nodiscard]] std::string read_default_region();

// `read_default_region` at the first call, kept for the run. Every caller gets the same value.
[[nodiscard]] const std::string& default_region();

}  // namespace vorlamen::i18n
