// The invite dialog's chips, offscreen: 200 pasted addresses made into chips against 20 loaded
// members and shown in a chip field, beside the bare chip text cut and a field of the same 200
// chips; and one typed character in a dialog holding 50 chips (the field applied unchanged,
// the hint and the send button worked out again).

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <string>
#include <vector>

#include "bench_offscreen.h"
#include "design/chip_field.h"
#include "design/inputs/chip_text.h"
#include "design/kit/text_input.h"
#include "settings/space/invite_chips.h"

namespace {

using namespace vorlamen;
using namespace vorlamen::settings::space;

framework::AppContext* context = nullptr;

std::string pasted(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += "Person" + std::to_string(i) + "@Example.com, ";
    }
    return text;
}

std::vector<std::string> members(int count) {
    std::vector<std::string> emails;
    for (int i = 0; i < count; ++i) {
        emails.push_back("member" + std::to_string(i) + "@example.com");
    }
    return emails;
}

design::ChipField field_of(const InviteChips& chips, design::kit::TextInput* input) {
    design::ChipField field;
    field.id = QStringLiteral("invite-field");
    field.input = input;
    field.show_input = true;
    for (const InviteChip& chip : chips.chips()) {
        field.chips.push_back({QString::fromStdString(chip.text), !chip.valid});
    }
    field.invalid = chips.any_invalid();
    field.on_remove = [](std::size_t) {};
    field.on_backspace = [] {};
    return field;
}

void InvitePaste200(benchmark::State& state) {
    const std::string text = pasted(200);
    const std::vector<std::string> loaded = members(20);
    for (auto _ : state) {
        const KnownEmails known("owner@example.com", loaded);
        InviteChips chips;
        for (const std::string_view piece : split_invite_text(text)) {
            add_invite_chip(chips, piece, known);
        }
        design::ChipFieldView view(context->globals(), field_of(chips, new design::kit::TextInput));
        benchmark::DoNotOptimize(view.chip_widgets().data());
        state.PauseTiming();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(InvitePaste200);

void BareChipField200(benchmark::State& state) {
    const std::string text = pasted(200);
    for (auto _ : state) {
        const design::ChipText cut = design::split_chip_text(text);
        design::ChipField field;
        field.id = QStringLiteral("invite-field");
        field.input = new design::kit::TextInput;
        field.show_input = true;
        for (const std::string_view piece : cut.finished) {
            if (!piece.empty()) {
                field.chips.push_back({QString::fromUtf8(piece.data(), piece.size()), false});
            }
        }
        field.on_remove = [](std::size_t) {};
        field.on_backspace = [] {};
        design::ChipFieldView view(context->globals(), std::move(field));
        benchmark::DoNotOptimize(view.chip_widgets().data());
        state.PauseTiming();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BareChipField200);

void InviteDialogRefresh(benchmark::State& state) {
    const std::vector<std::string> loaded = members(20);
    const KnownEmails known("owner@example.com", loaded);
    InviteChips chips;
    for (const std::string_view piece : split_invite_text(pasted(50))) {
        add_invite_chip(chips, piece, known);
    }
    auto* input = new design::kit::TextInput;
    design::ChipFieldView view(context->globals(), field_of(chips, input));
    InviteFacts facts;
    facts.chips = &chips;
    facts.family = false;
    for (auto _ : state) {
        // The typed character finishes no piece: the chips stay, the field is applied again.
        const design::ChipText cut = design::split_chip_text("nex");
        benchmark::DoNotOptimize(cut.rest.data());
        view.apply(field_of(chips, input));
        benchmark::DoNotOptimize(invite_hint(facts));
        benchmark::DoNotOptimize(invite_confirm(facts));
    }
}
BENCHMARK(InviteDialogRefresh);

}  // namespace

int main(int argc, char** argv) {
    return bench::run_offscreen_benchmarks(argc, argv, context);
}
