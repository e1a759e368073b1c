// Search folding over the texts a vault reload folds (10,000 titles: English, Portuguese with
// accents, Greek, Hangul and CJK, and an all-ASCII set) beside ICU's own UTF-16 pipeline on the
// same texts in the same iterations: UTF-8 to UTF-16, NFD, full lower-casing, back to UTF-8.
// Both sides write into buffers reused across iterations, as a reload appends into one arena.
#include <benchmark/benchmark.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include <random>
#include <string>
#include <vector>

#include "bench_vault.h"
#include "vault/base/search_fold.h"

namespace {

using namespace vorlamen::vault;
using vorlamen::bench::PairedTiming;

constexpr int text_count = 10'000;

// Word pools by script, each word as stored in a title.
const std::vector<std::vector<std::string>>& pools() {
    static const std::vector<std::vector<std::string>> words = {
        {"GitHub", "Mail", "Bank", "Work", "Server", "Login", "Example", "Admin", "Cloud", "VPN",
         "Router", "Shop", "Netflix", "Staging", "Backup"},
        {"Ação", "Cartão", "Conta", "Família", "Coração", "Informação", "Saúde", "Município",
         "Crédito", "Órgão", "Trabalho", "Escola", "Prefeitura", "São Paulo", "Banco do Brasil"},
        {"Τράπεζα", "Λογαριασμός", "ΟΔΟΣ", "Εργασία", "Σπίτι", "Ηλεκτρονικό", "Ταχυδρομείο"},
        {"한국", "은행", "계정", "이메일", "회사", "서버", "비밀번호"},
        {"银行", "邮箱", "工作", "服务器", "账户", "日本語", "東京", "アカウント"},
    };
    return words;
}

std::vector<std::string> make_texts(bool ascii_only) {
    std::mt19937 generator(ascii_only ? 7 : 11);
    const auto& all = pools();
    std::vector<std::string> out;
    out.reserve(text_count);
    for (int i = 0; i < text_count; ++i) {
        // Mixed: half English, a quarter Portuguese, the rest Greek, Hangul and CJK.
        const unsigned pick = generator() % 8;
        const std::size_t script = ascii_only ? 0 : pick < 4 ? 0 : pick < 6 ? 1 : 2 + pick % 3;
        const auto& words = all[script];
        std::string text;
        const unsigned count = 1 + generator() % 3;
        for (unsigned w = 0; w < count; ++w) {
            if (w > 0) {
                text += ' ';
            }
            text += words[generator() % words.size()];
        }
        text += ' ';
        text += std::to_string(i);
        out.push_back(std::move(text));
    }
    return out;
}

const std::vector<std::string>& mixed_texts() {
    static const std::vector<std::string> texts = make_texts(false);
    return texts;
}
const std::vector<std::string>& ascii_texts() {
    static const std::vector<std::string> texts = make_texts(true);
    return texts;
}

// ICU's pipeline for one text, into reused buffers; false when a step fails.
struct IcuPipeline {
    std::vector<UChar> utf16, decomposed, lowered;
    std::string utf8;
    const UNormalizer2* nfd = nullptr;

    bool fold(std::string_view text) {
        const auto fits = [](std::vector<UChar>& buffer, std::size_t n) {
            if (buffer.size() < n) {
                buffer.resize(n);
            }
        };
        UErrorCode status = U_ZERO_ERROR;
        fits(utf16, text.size() + 1);
        int32_t length = 0;
        u_strFromUTF8WithSub(utf16.data(), static_cast<int32_t>(utf16.size()), &length, text.data(),
                             static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
        // Canonical decomposition grows a text by at most a factor of four here (Hangul: three).
        fits(decomposed, static_cast<std::size_t>(length) * 4 + 4);
        const int32_t decomposed_length =
            unorm2_normalize(nfd, utf16.data(), length, decomposed.data(),
                             static_cast<int32_t>(decomposed.size()), &status);
        fits(lowered, static_cast<std::size_t>(decomposed_length) * 3 + 4);
        const int32_t lowered_length =
            u_strToLower(lowered.data(), static_cast<int32_t>(lowered.size()), decomposed.data(),
                         decomposed_length, "", &status);
        if (utf8.size() < static_cast<std::size_t>(lowered_length) * 3 + 4) {
            utf8.resize(static_cast<std::size_t>(lowered_length) * 3 + 4);
        }
        int32_t written = 0;
        u_strToUTF8(utf8.data(), static_cast<int32_t>(utf8.size()), &written, lowered.data(),
                    lowered_length, &status);
        benchmark::DoNotOptimize(written);
        return U_SUCCESS(status);
    }
};

void fold_texts(benchmark::State& state, const std::vector<std::string>& texts) {
    IcuPipeline icu;
    UErrorCode status = U_ZERO_ERROR;
    icu.nfd = unorm2_getNFDInstance(&status);
    if (U_FAILURE(status)) {
        state.SkipWithError("unorm2_getNFDInstance failed");
        return;
    }
    std::size_t source_bytes = 0;
    for (const std::string& text : texts) {
        source_bytes += text.size();
    }
    SecretString arena;
    PairedTiming timing;
    bool icu_ok = true;
    for (auto _ : state) {
        timing.measured([&] {
            arena.clear();
            for (const std::string& text : texts) {
                fold_for_search_into(text, arena);
            }
            benchmark::DoNotOptimize(arena.data());
        });
        timing.baseline([&] {
            for (const std::string& text : texts) {
                icu_ok = icu.fold(text) && icu_ok;
            }
        });
        timing.next(state);
        // Folding never grows ASCII and drops marks; an empty or overgrown arena is a fault.
        if (!icu_ok || arena.empty() || arena.size() > source_bytes * 3) {
            state.SkipWithError(icu_ok ? "fold_for_search gave an implausible size" : "ICU failed");
            return;
        }
    }
    timing.report(state, "fold_for_search", "icu_pipeline");
    state.counters["folded_bytes"] = static_cast<double>(arena.size());
    state.counters["source_bytes"] = static_cast<double>(source_bytes);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(texts.size()));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(source_bytes));
}

// Target: at most 0.5 of ICU's pipeline.
void BM_FoldMixedTitles(benchmark::State& state) {
    fold_texts(state, mixed_texts());
}
BENCHMARK(BM_FoldMixedTitles)->UseManualTime()->Unit(benchmark::kMillisecond);

// Target: at most 0.3 of ICU's pipeline.
void BM_FoldAsciiTitles(benchmark::State& state) {
    fold_texts(state, ascii_texts());
}
BENCHMARK(BM_FoldAsciiTitles)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
