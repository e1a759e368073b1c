// The settings stores and the devices page on the offscreen platform, each timed in turns
// beside its reference ("ratio" = ours / reference):
// - DevicesPageRefresh: a store change with 50 devices of unchanged ids, which refreshes the
//   open devices page in place, beside building the page with its 50 rows (DevicesPageBuild).
//   At most 0.1x.
// - AvatarImage: the signature and size checks and the bounded, scaled decode of a 512 x 512
//   JPEG, beside a bare QImage::loadFromData and scaled of the same bytes. At most 1.2x.
// - SyncFlagPlan: the end of a sync round with no settings window open, beside an empty call.
//   At most 3x: a round costs nothing measurable while no store is active.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <filesystem>
#include <string>
#include <vector>

#include "bench_offscreen.h"
#include "session/session.h"
#include "settings/pages/pages.h"
#include "settings/stores/stores.h"
#include "settings/window/settings_window.h"

namespace {

using namespace vorlamen;

framework::AppContext* context = nullptr;

void settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::sendPostedEvents();
}

void use_own_data_folder() {
    static const bool done = [] {
        char pattern[] = "/tmp/settings-stores-bench-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        const std::filesystem::path path = made != nullptr ? made : "/tmp";
        ::setenv("VORLAMEN_APP_DATA_DIR", path.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (path / "config").c_str(), 1);
        return true;
    }();
    (void)done;
}

std::vector<settings::Device> fifty_devices(int round) {
    std::vector<settings::Device> devices;
    for (std::uint8_t i = 0; i < 50; ++i) {
        settings::Device device;
        device.id[15] = i;
        device.name = "Device " + std::to_string(i) + (round % 2 == 0 ? "" : " (renamed)");
        device.platform = i % 3 == 0 ? "ios" : "linux";
        device.os_version = "12";
        device.last_ip = "192.0.2.1";
        device.last_location = "Lisbon";
        device.last_seen = 1773057600000 - i * 86400000LL;
        device.current = i == 0;
        devices.push_back(std::move(device));
    }
    return devices;
}

void set_devices(std::vector<settings::Device> devices) {
    settings::DevicesStore store = *context->globals().find<settings::DevicesStore>();
    store.value = std::move(devices);
    context->globals().set(std::move(store));
}

void DevicesPageRefresh(benchmark::State& state) {
    use_own_data_folder();
    if (context->globals().find<Session>() == nullptr) {
        install_session(*context);
    }
    settings::install_settings_pages(*context);
    settings::open_settings_page(*context, nullptr, "devices");
    settings::SettingsWindow* window =
        context->globals().find<settings::OpenSettingsView>()->view.data();
    set_devices(fifty_devices(0));
    settle();
    int round = 0;
    bench::time_in_turns(
        state, "refresh", [&] { set_devices(fifty_devices(++round)); }, "build",
        [&] {
            delete settings::render_devices_page(*window);
            settle();
        });
    delete window;
    settle();
}
BENCHMARK(DevicesPageRefresh)->UseManualTime()->Unit(benchmark::kMicrosecond);

QByteArray jpeg_512() {
    QImage image(512, 512, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 512, 512);
    gradient.setColorAt(0, Qt::red);
    gradient.setColorAt(1, Qt::blue);
    painter.fillRect(image.rect(), gradient);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

void AvatarImage(benchmark::State& state) {
    const QByteArray bytes = jpeg_512();
    const vault::ByteView view(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                               static_cast<std::size_t>(bytes.size()));
    bench::time_in_turns(
        state, "avatar_image", [&] { benchmark::DoNotOptimize(settings::avatar_image(view)); },
        "bare_decode",
        [&] {
            QImage image;
            image.loadFromData(bytes);
            benchmark::DoNotOptimize(
                image.scaled(256, 256, Qt::KeepAspectRatio, Qt::FastTransformation));
        });
}
BENCHMARK(AvatarImage)->UseManualTime()->Unit(benchmark::kMicrosecond);

[[gnu::noinline]] void empty_call(const sync::SettingsRefresh& flags) {
    benchmark::DoNotOptimize(&flags);
}

void SyncFlagPlan(benchmark::State& state) {
    // No window: every store, if present, is inactive.
    settings::reset_settings_stores(*context);
    const sync::SettingsRefresh flags{.items_applied = true,
                                      .devices_changed = true,
                                      .account_changed = true,
                                      .circles_changed = true};
    bench::time_in_turns(
        state, "refresh_stores", [&] { settings::refresh_settings_stores(*context, flags); },
        "empty_call", [&] { empty_call(flags); });
}
BENCHMARK(SyncFlagPlan)->UseManualTime()->Unit(benchmark::kNanosecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::run_offscreen_benchmarks(argc, argv, context);
}
