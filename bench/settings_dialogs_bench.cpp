// The account dialogs and the Account page on the offscreen platform, each timed in turns beside
// its reference ("ratio" = ours / reference):
// - AddPhoneCode: the add-device link, its QR grid copied into a wiping buffer and the encoder's
//   data wiped, beside a bare QRcode_encodeString and QRcode_free of the same text. At most 1.2x.
// - AccountPageRefresh: an unchanged notification on the open Account page, beside building the
//   page. At most 0.05x.
// - PhotoCrop: reading a 1000 x 600 JPEG, cropping its centred square, scaling it to 512 px,
//   encoding it as JPEG and decoding those bytes at the avatars' size, beside a bare QImageReader
//   read of the same square at 512 px, a save and a bare scaled read of the bytes saved. At most
//   1.2x. (The baseline once loaded, copied and saved the square only: it left out the scale and
//   the read back, which our side must do and which alone cost about half of that.)
#include <benchmark/benchmark.h>
#include <qrencode.h>
#include <stdlib.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>

#include <array>
#include <filesystem>
#include <string>

#include "bench_offscreen.h"
#include "session/session.h"
#include "settings/dialogs/account_page.h"
#include "settings/dialogs/account_tasks.h"
#include "settings/dialogs/add_phone_code.h"
#include "settings/pages/pages.h"
#include "settings/stores/stores.h"
#include "settings/window/page_body.h"
#include "settings/window/settings_window.h"

namespace {

using namespace vorlamen;

framework::AppContext* context = nullptr;

void settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::sendPostedEvents();
}

std::filesystem::path own_data_folder() {
    static const std::filesystem::path path = [] {
        char pattern[] = "/tmp/settings-dialogs-bench-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        const std::filesystem::path folder = made != nullptr ? made : "/tmp";
        ::setenv("VORLAMEN_APP_DATA_DIR", folder.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        return folder;
    }();
    return path;
}

constexpr std::array<std::uint8_t, 16> key = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6};

void AddPhoneCode(benchmark::State& state) {
    const vault::SecretString link =
        settings::add_device_link("ana.lima@example.test", "Ana Lima", key);
    const std::string text(link.view());
    bench::time_in_turns(
        state, "add_phone_code",
        [&] {
            benchmark::DoNotOptimize(
                settings::add_phone_code("ana.lima@example.test", "Ana Lima", key));
        },
        "bare_encode",
        [&] {
            QRcode* code = QRcode_encodeString(text.c_str(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
            benchmark::DoNotOptimize(code);
            QRcode_free(code);
        });
}
BENCHMARK(AddPhoneCode)->UseManualTime()->Unit(benchmark::kMicrosecond);

void AccountPageRefresh(benchmark::State& state) {
    own_data_folder();
    if (context->globals().find<Session>() == nullptr) {
        install_session(*context);
    }
    settings::install_settings_pages(*context);
    settings::install_settings_dialogs(*context);
    settings::open_settings_page(*context, nullptr, "account");
    settings::SettingsWindow* window =
        context->globals().find<settings::OpenSettingsView>()->view.data();
    settings::PersonStore person = *context->globals().find<settings::PersonStore>();
    person.value = settings::Person{"ana.lima@example.test", "Ana Lima", {}, std::nullopt};
    context->globals().set(std::move(person));
    settle();
    bench::time_in_turns(
        state, "refresh", [&] { window->refresh(); }, "build",
        [&] {
            delete settings::account_page(*window);
            settle();
        });
    delete window;
    settle();
}
BENCHMARK(AccountPageRefresh)->UseManualTime()->Unit(benchmark::kMicrosecond);

void PhotoCrop(benchmark::State& state) {
    const std::filesystem::path file = own_data_folder() / "photo.jpg";
    QImage landscape(1000, 600, QImage::Format_RGB32);
    QPainter painter(&landscape);
    QLinearGradient gradient(0, 0, 1000, 600);
    gradient.setColorAt(0, Qt::red);
    gradient.setColorAt(1, Qt::blue);
    painter.fillRect(landscape.rect(), gradient);
    painter.end();
    landscape.save(QString::fromStdString(file.string()), "JPEG", 90);
    const QString path = QString::fromStdString(file.string());
    bench::time_in_turns(
        state, "photo_from_file",
        [&] { benchmark::DoNotOptimize(settings::photo_from_file(path)); }, "bare_crop",
        [&] {
            QImageReader reader(path);
            reader.setClipRect(QRect(200, 0, 600, 600));
            reader.setScaledSize(QSize(512, 512));
            const QImage square = reader.read();
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            square.save(&buffer, "JPEG", 90);
            buffer.close();
            buffer.open(QIODevice::ReadOnly);
            QImageReader shown(&buffer, "jpeg");
            shown.setScaledSize(QSize(256, 256));
            benchmark::DoNotOptimize(shown.read());
        });
}
BENCHMARK(PhotoCrop)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::run_offscreen_benchmarks(argc, argv, context);
}
