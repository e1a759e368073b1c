// The space page of a 200-member business space in the settings window, on the offscreen
// platform, each timed in turns beside its reference ("ratio" = ours / reference):
// - OpenSpacePage200: a new page takes the loaded space (an owner viewing, a third of the
//   members waiting) and builds its People tab, beside the same 200 rows built straight from
//   `person_avatar`, `label_text` and two labels per row in a column (BareMemberRows200). At
//   most 1.5x.
// - RefreshUnchanged200: a notification that changes nothing on that page, beside
//   OpenSpacePage200. At most 0.05x: the page refreshes in place instead of being rebuilt.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

#include <filesystem>
#include <memory>
#include <string>

#include "bench_offscreen.h"
#include "design/elements/small_elements.h"
#include "session/session.h"
#include "settings/space/space_page.h"
#include "settings/window/settings_window.h"

namespace {

using namespace vorlamen;
using namespace vorlamen::settings::space;

framework::AppContext* context = nullptr;
constexpr std::size_t member_count = 200;

void settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::sendPostedEvents();
}

vault::IdBytes id_of(std::size_t n) {
    vault::IdBytes id{};
    id[0] = 1;
    id[14] = static_cast<std::uint8_t>(n >> 8);
    id[15] = static_cast<std::uint8_t>(n);
    return id;
}

LoadedSpace space_of_200() {
    LoadedSpace space;
    space.name = "Acme";
    space.family = false;
    space.viewer_role = vault::SpaceRole::Owner;
    space.confirm_members = true;
    for (std::size_t i = 0; i < member_count; ++i) {
        SpaceMember member;
        member.user_id = id_of(i);
        member.email = "person" + std::to_string(i) + "@example.com";
        member.name = "Person " + std::to_string(i);
        member.role = i % 10 == 0 ? vault::SpaceRole::Admin : vault::SpaceRole::Member;
        member.is_self = i == 0;
        if (i == 0) {
            member.role = vault::SpaceRole::Owner;
        }
        // A third waits: for a confirmation, or in no group with nothing to see.
        member.confirmed = i % 3 != 1;
        member.sees_nothing = i % 6 == 2;
        space.members.push_back(std::move(member));
    }
    return space;
}

const vault::IdBytes shown_id = id_of(9999);

settings::SettingsWindow* open_spaces() {
    static const std::filesystem::path folder = [] {
        char pattern[] = "/tmp/space-page-bench-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        const std::filesystem::path path = made != nullptr ? made : "/tmp";
        ::setenv("VORLAMEN_APP_DATA_DIR", path.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (path / "config").c_str(), 1);
        return path;
    }();
    if (context->globals().find<Session>() == nullptr) {
        install_session(*context);
    }
    settings::open_settings_page(*context, nullptr, "spaces");
    settings::SettingsWindow* window = context->globals().find<settings::OpenSettingsView>()->view;
    window->resize(955, 827);
    window->show();
    settle();
    return window;
}

// A new page for the space, given the loaded space as a finished load gives it, then drawn.
void open_page(settings::SettingsWindow& window, const LoadedSpace& loaded) {
    window.update_state([&](settings::SettingsWindowState& state) {
        SpacePageState page;
        page.space_id = shown_id;
        page.name = loaded.name;
        page.role = loaded.viewer_role;
        auto shown = std::make_unique<SpacePage>(window, std::move(page));
        LoadedSpace copy = loaded;
        (void)apply_space_load(shown->state(), shown_id, std::move(copy));
        state.open_space = std::move(shown);
    });
    settle();
}

void bare_rows(const LoadedSpace& loaded) {
    const auto& globals = context->globals();
    auto* column_widget = new QWidget;
    column_widget->resize(700, 827);
    auto* column = new QVBoxLayout(column_widget);
    for (const SpaceMember& member : loaded.members) {
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        const std::optional<std::string_view> name =
            member.name ? std::optional<std::string_view>(*member.name) : std::nullopt;
        line->addWidget(
            settings::person_avatar(globals, member.email, name, std::nullopt,
                                    {.diameter = 36, .font_px = 12, .line_height = 16}));
        auto* texts = new QVBoxLayout;
        texts->addWidget(settings::label_text(globals, QString::fromStdString(*member.name)));
        texts->addWidget(new QLabel(QString::fromStdString(member.email)));
        line->addLayout(texts, 1);
        line->addWidget(new QLabel(QStringLiteral("Member")));
        column->addWidget(row);
    }
    column_widget->show();
    benchmark::DoNotOptimize(column_widget);
    delete column_widget;
    settle();
}

void OpenSpacePage200(benchmark::State& state) {
    const LoadedSpace loaded = space_of_200();
    settings::SettingsWindow* window = open_spaces();
    open_page(*window, loaded);
    bench::time_in_turns(
        state, "open", [&] { open_page(*window, loaded); }, "bare_rows",
        [&] { bare_rows(loaded); });
    delete window;
    settle();
}
BENCHMARK(OpenSpacePage200)->UseManualTime()->Unit(benchmark::kMillisecond);

void BareMemberRows200(benchmark::State& state) {
    const LoadedSpace loaded = space_of_200();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        bare_rows(loaded);
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(BareMemberRows200)->UseManualTime()->Unit(benchmark::kMillisecond);

void RefreshUnchanged200(benchmark::State& state) {
    const LoadedSpace loaded = space_of_200();
    settings::SettingsWindow* window = open_spaces();
    open_page(*window, loaded);
    bench::time_in_turns(
        state, "refresh", [&] { window->refresh(); }, "open", [&] { open_page(*window, loaded); });
    delete window;
    settle();
}
// Fixed iterations: the refresh takes microseconds, so growing them until it fills the minimum
// time would reopen the page for most of an hour.
BENCHMARK(RefreshUnchanged200)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::iterations(200));

}  // namespace

int main(int argc, char** argv) {
    return bench::run_offscreen_benchmarks(argc, argv, context);
}
