// The invite dialog's chips, offscreen, each timed in turns inside every iteration with its
// reference ("ratio" = ours / the reference):
// - InvitePaste200: 200 pasted addresses made into chips against 20 loaded members and shown in
//   a chip field, beside the bare chip text cut and a field of the same 200 chips;
// - InviteDialogRefresh: one typed character in a dialog holding 50 chips (the field applied
//   unchanged, the hint and the send button worked out again), beside InvitePaste200's paste.
// The widgets each side leaves for deletion are deleted between the turns, untimed.

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <string>
#include <vector>

#include "bench_check.h"
#include "bench_offscreen.h"
#include "design/chip_field.h"
#include "design/inputs/chip_text.h"
#include "design/kit/text_input.h"
#include "paired_timing.h"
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

// The 200 pasted addresses made into chips against the loaded members and shown in a field.
void paste_invites(const std::string& text, const std::vector<std::string>& loaded) {
    const KnownEmails known("owner@example.com", loaded);
    InviteChips chips;
    for (const std::string_view piece : split_invite_text(text)) {
        add_invite_chip(chips, piece, known);
    }
    design::ChipFieldView view(context->globals(), field_of(chips, new design::kit::TextInput));
    benchmark::DoNotOptimize(view.chip_widgets().data());
}

// Deletes the widgets the last side left for later, outside the timed work.
void drop_deferred() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void InvitePaste200(benchmark::State& state) {
    const std::string text = pasted(200);
    const std::vector<std::string> loaded = members(20);
    bench::PairedTiming timing;
    for (auto _ : state) {
        timing.measured([&] { paste_invites(text, loaded); });
        drop_deferred();
        timing.baseline([&] {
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
        });
        drop_deferred();
        timing.next(state);
    }
    timing.report(state, "invite_paste", "bare_chip_field");
}
BENCHMARK(InvitePaste200)->UseManualTime();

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
    const std::string text = pasted(200);
    bench::PairedTiming timing;
    for (auto _ : state) {
        timing.measured([&] {
            // The typed character finishes no piece: the chips stay, the field is applied again.
            const design::ChipText cut = design::split_chip_text("nex");
            benchmark::DoNotOptimize(cut.rest.data());
            view.apply(field_of(chips, input));
            benchmark::DoNotOptimize(invite_hint(facts));
            benchmark::DoNotOptimize(invite_confirm(facts));
        });
        timing.baseline([&] { paste_invites(text, loaded); });
        drop_deferred();
        timing.next(state);
    }
    timing.report(state, "dialog_refresh", "invite_paste");
}
// Fixed iterations: the refresh takes microseconds beside a paste of milliseconds, so growing them
// until it fills the minimum time would paste for minutes.
BENCHMARK(InviteDialogRefresh)->UseManualTime()->Iterations(bench::iterations(1000));

}  // namespace

int main(int argc, char** argv) {
    return bench::run_offscreen_benchmarks(argc, argv, context);
}
