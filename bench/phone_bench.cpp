// Typing a phone number digit by digit: format_phone_input on the text so far, timed in turns
// inside each iteration beside libphonenumber's AsYouTypeFormatter::InputDigit, per digit
// ("ratio"), for a Brazilian number typed with "+55" and a US number typed nationally.
#include <benchmark/benchmark.h>
#include <phonenumbers/asyoutypeformatter.h>
#include <phonenumbers/phonenumberutil.h>

#include <memory>
#include <string>

#include "paired_timing.h"
#include "vault/model/phone.h"

namespace {

using namespace vorlamen::vault;
namespace pn = i18n::phonenumbers;

struct Typed {
    std::string_view text;
    const char* region;
};
constexpr Typed numbers[] = {{"+55 11 98765 4321", "US"}, {"(202) 555-0123", "US"}};

void BM_FormatPhoneInput(benchmark::State& state) {
    const Typed& typed = numbers[state.range(0)];
    (void)format_phone_input(typed.text, typed.region);  // metadata and patterns loaded once
    std::unique_ptr<pn::AsYouTypeFormatter> formatter(
        pn::PhoneNumberUtil::GetInstance()->GetAsYouTypeFormatter(typed.region));
    std::string result;
    std::size_t digits = 0;
    vorlamen::bench::PairedTiming timing;
    for (auto _ : state) {
        timing.measured([&] {
            for (std::size_t n = 1; n <= typed.text.size(); ++n) {
                const char c = typed.text[n - 1];
                if (c == '+' || (c >= '0' && c <= '9')) {
                    benchmark::DoNotOptimize(
                        format_phone_input(typed.text.substr(0, n), typed.region));
                    ++digits;
                }
            }
        });
        timing.baseline([&] {
            formatter->Clear();
            for (char c : typed.text) {
                if (c == '+' || (c >= '0' && c <= '9')) {
                    benchmark::DoNotOptimize(
                        formatter->InputDigit(static_cast<pn::char32>(c), &result));
                }
            }
        });
        timing.next(state);
    }
    timing.report(state, "format_phone_input", "input_digit");
    state.SetItemsProcessed(static_cast<std::int64_t>(digits));
}
BENCHMARK(BM_FormatPhoneInput)->Arg(0)->Arg(1)->UseManualTime();

}  // namespace
