// The readers of outside input that need Qt, which the fuzz build cannot hold, replayed offscreen
// over seeds and a fixed series of their mutations: theme colour texts (`parse_theme_color`),
// whole theme files (`read_theme_set`, beside the Qt-free `read_theme_file`) and avatar bytes
// that pass `looks_like_picture` into Qt's image decoder, as the program hands them over. Each
// input must end without a crash (the sanitizers watch) and keep the reader's rules.
//
//   design_decoder_replay THEME_FOLDER [MUTANTS]
//
// Prints "N passed, M failed" and exits non-zero when a rule broke.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QGuiApplication>
#include <QImage>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "design/kit/strict_json.h"
#include "design/kit/theme_set.h"
#include "design/theme_file.h"
#include "sync/spaces/account_reads.h"

namespace {

using namespace vorlamen;

std::uint64_t passed = 0;
std::uint64_t failed = 0;

void check(bool holds, std::string_view rule, std::string_view input) {
    if (holds) {
        ++passed;
        return;
    }
    ++failed;
    std::fprintf(stderr, "broken: %.*s, for an input of %zu bytes\n", int(rule.size()), rule.data(),
                 input.size());
}

// One random edit of `text`: a changed, inserted or removed byte, a cut, or a repeated part.
std::string mutant(std::string text, std::mt19937& random) {
    const auto at = [&](std::size_t size) { return size == 0 ? 0 : random() % size; };
    switch (random() % 5) {
        case 0:
            if (!text.empty()) {
                text[at(text.size())] = static_cast<char>(random());
            }
            break;
        case 1:
            text.insert(text.begin() + static_cast<std::ptrdiff_t>(at(text.size() + 1)),
                        static_cast<char>(random()));
            break;
        case 2:
            if (!text.empty()) {
                text.erase(at(text.size()), 1);
            }
            break;
        case 3:
            text.resize(at(text.size() + 1));
            break;
        default: {
            const std::size_t from = at(text.size());
            text.insert(from, text.substr(from, random() % 16));
            break;
        }
    }
    return text;
}

int hex(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// The colour rule, written out apart from the reader: "#" and 6 or 8 hexadecimal digits.
void replay_color(std::string_view text) {
    auto color = design::kit::parse_theme_color(text);
    bool form = !text.empty() && text.front() == '#' && (text.size() == 7 || text.size() == 9);
    for (std::size_t i = 1; form && i < text.size(); ++i) {
        form = hex(text[i]) >= 0;
    }
    check(color.has_value() == form, "a colour reads exactly when it has its form", text);
    if (color && form) {
        const auto channel = [&](std::size_t i) { return hex(text[i]) * 16 + hex(text[i + 1]); };
        check(color->red() == channel(1) && color->green() == channel(3) &&
                  color->blue() == channel(5) &&
                  color->alpha() == (text.size() == 9 ? channel(7) : 255),
              "a colour keeps its digits", text);
    }
}

void replay_theme(std::string_view text) {
    auto kit = design::kit::read_theme_set(text);
    auto own = design::palette::read_theme_file(text);
    if (kit) {
        // The kit reads a theme without "colors" too, as all transparent; the program does not.
        check(design::kit::read_strict_json(text).has_value(), "a theme set is strict JSON", text);
        check(!own || own->themes.size() == kit->size(), "both readers see the same themes", text);
    }
}

void replay_picture(std::string_view bytes) {
    const vault::ByteView view(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    if (!sync::looks_like_picture(view)) {
        return;
    }
    const QImage image = QImage::fromData(
        QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())));
    check(image.isNull() || (image.width() > 0 && image.height() > 0),
          "a decoded picture has a size", bytes);
}

std::string encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes.toStdString();
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: design_decoder_replay THEME_FOLDER [MUTANTS]\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    const unsigned mutants = argc == 3 ? static_cast<unsigned>(std::stoul(argv[2])) : 2000;
    std::mt19937 random(53);

    const std::vector<std::string> colors = {"#191919", "#FFF04B4D", "#00000000", "#abcdef",
                                             "#ABC",    "#GG0000",   "red",       "",
                                             "191919",  "#1919190",  "#19191 9"};
    for (const std::string& seed : colors) {
        replay_color(seed);
        for (unsigned i = 0; i < mutants; ++i) {
            replay_color(mutant(seed, random));
        }
    }

    std::vector<std::string> themes;
    for (const auto& entry : std::filesystem::directory_iterator(argv[1])) {
        themes.push_back(read_file(entry.path()));
    }
    check(!themes.empty(), "the theme folder holds files", argv[1]);
    for (const std::string& seed : themes) {
        replay_theme(seed);
        std::string text = seed;
        for (unsigned i = 0; i < mutants / 10; ++i) {
            text = i % 8 == 0 ? seed : mutant(text, random);
            replay_theme(text);
        }
    }

    QImage drawn(7, 5, QImage::Format_ARGB32);
    drawn.fill(QColor(25, 25, 25, 200));
    drawn.setPixelColor(3, 2, QColor(240, 75, 77));
    const std::vector<std::string> pictures = {encoded(drawn, "PNG"), encoded(drawn, "JPG")};
    for (const std::string& seed : pictures) {
        check(!QImage::fromData(QByteArray::fromStdString(seed)).isNull(),
              "the seed picture decodes", seed);
        std::string bytes = seed;
        for (unsigned i = 0; i < mutants; ++i) {
            // Mostly edits past the signature, which the check lets through to the decoder.
            bytes = i % 16 == 0 ? seed : mutant(bytes, random);
            replay_picture(bytes);
        }
    }

    std::printf("%llu passed, %llu failed\n", static_cast<unsigned long long>(passed),
                static_cast<unsigned long long>(failed));
    return failed == 0 ? 0 : 1;
}
