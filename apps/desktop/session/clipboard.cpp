#include "session/clipboard.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>

#include <sodium.h>

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "base/globals/globals.h"
#include "platform/log.h"
#include "platform/random_bytes.h"

namespace vorlamen {
namespace {

// The names other systems' clipboards read to keep a copy out of monitors, history and the
// cloud; each holds a 32-bit zero. Literals, so a copy builds no format name of its own.
const std::array<QString, 3> exclusion_formats = {
    QStringLiteral("ExcludeClipboardContentFromMonitorProcessing"),
    QStringLiteral("CanIncludeInClipboardHistory"),
    QStringLiteral("CanUploadToCloudClipboard"),
};

class QtClipboardPort final : public ClipboardPort {
  public:
    void write(std::unique_ptr<QMimeData> data) override {
        QGuiApplication::clipboard()->setMimeData(data.release(), QClipboard::Clipboard);
    }

    std::optional<bool> owned() const override {
        // The platform is chosen once, when the application starts.
        static const bool on_x11 = QGuiApplication::platformName() == QLatin1String("xcb");
        if (!on_x11) {
            return std::nullopt;
        }
        return QGuiApplication::clipboard()->ownsClipboard();
    }

    std::optional<QByteArray> text() const override {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
        if (data == nullptr || !data->hasText()) {
            return std::nullopt;
        }
        return data->data(QStringLiteral("text/plain"));
    }

    void clear() override { QGuiApplication::clipboard()->clear(QClipboard::Clipboard); }
};

// A keyed SipHash: the digest only tells whether the clipboard still holds our text, and is never
// shown or kept past the clear, so a short keyed hash does; the full-size keyed hash cost more
// than the copy itself.
using Digest = std::array<std::uint8_t, crypto_shorthash_siphashx24_BYTES>;
using DigestKey = std::array<std::uint8_t, crypto_shorthash_siphashx24_KEYBYTES>;

// One key for the process, drawn on the first clear: a key alone tells nothing, and drawing one
// per copy would cost a system call each time. Null when the random source failed.
const DigestKey* digest_key() {
    static const std::optional<DigestKey> key = []() -> std::optional<DigestKey> {
        DigestKey drawn{};
        if (auto keyed = platform::random_bytes(drawn); !keyed) {
            platform::log_failure("can't clear the clipboard later", keyed.error().message());
            return std::nullopt;
        }
        return drawn;
    }();
    return key ? &*key : nullptr;
}

struct PendingClear {
    ClipboardPort* port = nullptr;
    const DigestKey* key = nullptr;
    std::size_t length = 0;
    Digest digest{};
    framework::Scheduler::Clock::time_point deadline;
    bool done = false;

    PendingClear() = default;
    PendingClear(const PendingClear&) = delete;
    PendingClear& operator=(const PendingClear&) = delete;
    ~PendingClear() { sodium_memzero(digest.data(), digest.size()); }
};

Digest keyed_digest(const PendingClear& pending, const std::uint8_t* data, std::size_t size) {
    Digest digest{};
    crypto_shorthash_siphashx24(digest.data(), data, size, pending.key->data());
    return digest;
}

// Clears the clipboard once, when it still holds the remembered text; foreign contents are only
// compared, never kept.
void clear_if_still_ours(PendingClear& pending) {
    if (std::exchange(pending.done, true)) {
        return;
    }
    if (pending.port->owned() == false) {
        return;  // another program copied since: its contents are not ours to read
    }
    std::optional<QByteArray> text = pending.port->text();
    if (!text || static_cast<std::size_t>(text->size()) != pending.length) {
        return;
    }
    Digest seen = keyed_digest(pending, reinterpret_cast<const std::uint8_t*>(text->constData()),
                               static_cast<std::size_t>(text->size()));
    const bool same = sodium_memcmp(seen.data(), pending.digest.data(), seen.size()) == 0;
    sodium_memzero(seen.data(), seen.size());
    if (same) {
        pending.port->clear();
    }
}

// The clears still waiting, run first when the application is about to quit. An entry lives as
// long as its scheduled task does: a clear that ran, or whose owner went, leaves nothing to do.
// One connection per application serves every copy; one of its own per copy cost as much as the
// rest of the set-up.
class QuitClears {
  public:
    void add(const std::shared_ptr<PendingClear>& pending) {
        QCoreApplication* app = QCoreApplication::instance();
        if (app != nullptr && hooked_ != app) {
            hooked_ = app;
            QObject::connect(app, &QCoreApplication::aboutToQuit, app, [this] { run(); });
        }
        std::erase_if(waiting_,
                      [](const std::weak_ptr<PendingClear>& entry) { return entry.expired(); });
        waiting_.push_back(pending);
    }

  private:
    void run() {
        // Taken first, so nothing a clear sets off can change the list being walked.
        std::vector<std::weak_ptr<PendingClear>> waiting = std::move(waiting_);
        waiting_.clear();
        for (const std::weak_ptr<PendingClear>& entry : waiting) {
            if (std::shared_ptr<PendingClear> pending = entry.lock()) {
                clear_if_still_ours(*pending);
            }
        }
    }

    QPointer<QCoreApplication> hooked_;
    std::vector<std::weak_ptr<PendingClear>> waiting_;
};

QuitClears& quit_clears() {
    static QuitClears clears;
    return clears;
}

// The clears of one context, each due `clipboard_clear_delay` after its own copy and so in copy
// order, on one timer waiting for the first of them: a timer of its own per copy cost a sixth of
// the copy. A child of the context's root, so the clears still waiting go with it.
class ContextClears final : public QObject {
  public:
    explicit ContextClears(framework::AppContext& context)
        : QObject(context.root()),
          root_(context.root()),
          scheduler_(context.scheduler()),
          timer_(scheduler_.timer(this, [this] { run_due(); })) {}

    [[nodiscard]] bool serves(framework::AppContext& context) const {
        return root_ == context.root() && &scheduler_ == &context.scheduler();
    }

    void add(std::shared_ptr<PendingClear> pending) {
        waiting_.push_back(std::move(pending));
        if (waiting_.size() == 1) {
            timer_.start(waiting_.front()->deadline - scheduler_.now());
        }
    }

  private:
    void run_due() {
        const framework::Scheduler::Clock::time_point now = scheduler_.now();
        // The first is the one the timer waited for; any other due by now goes with it.
        do {
            std::shared_ptr<PendingClear> pending = std::move(waiting_.front());
            waiting_.pop_front();
            clear_if_still_ours(*pending);
        } while (!waiting_.empty() && waiting_.front()->deadline <= now);
        if (!waiting_.empty()) {
            timer_.start(waiting_.front()->deadline - now);
        }
    }

    QObject* root_;
    framework::Scheduler& scheduler_;
    std::deque<std::shared_ptr<PendingClear>> waiting_;
    framework::RestartableTimer timer_;
};

ContextClears& context_clears(framework::AppContext& context) {
    static std::vector<QPointer<ContextClears>> all;
    for (const QPointer<ContextClears>& clears : all) {
        if (!clears.isNull() && clears->serves(context)) {
            return *clears;
        }
    }
    std::erase_if(all, [](const QPointer<ContextClears>& clears) { return clears.isNull(); });
    all.emplace_back(new ContextClears(context));
    return *all.back();
}

std::unique_ptr<QMimeData> sensitive_data(const vault::SecretString& value) {
    auto data = std::make_unique<QMimeData>();
    // The framework's own copy, set as bytes so no UTF-16 form of ours exists.
    const QByteArray bytes(value.data(), static_cast<qsizetype>(value.size()));
    data->setData(QStringLiteral("text/plain"), bytes);
    data->setData(QStringLiteral("text/plain;charset=utf-8"), bytes);
    data->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
    // One zero value shared by the three formats: QByteArray copies share their bytes.
    const QByteArray zero(4, '\0');
    for (const QString& format : exclusion_formats) {
        data->setData(format, zero);
    }
    return data;
}

std::unique_ptr<QMimeData> plain_data(const vault::SecretString& value) {
    auto data = std::make_unique<QMimeData>();
    data->setData(QStringLiteral("text/plain"),
                  QByteArray(value.data(), static_cast<qsizetype>(value.size())));
    return data;
}

}  // namespace

ClipboardPort& qt_clipboard() {
    static QtClipboardPort port;
    return port;
}

std::expected<void, ClipboardError> copy_to_clipboard(framework::AppContext& context,
                                                      ClipboardPort& port,
                                                      vault::SecretString value, bool sensitive) {
    // `value` wipes itself as it goes, on every return below.
    if (!sensitive) {
        port.write(plain_data(value));
        return {};
    }
    port.write(sensitive_data(value));
    if (port.owned() == false) {
        return std::unexpected(ClipboardError::Refused);
    }
    if (clears_clipboard(context.globals())) {
        clear_clipboard_later(context, port, value);
    }
    return {};
}

std::expected<void, ClipboardError> copy_to_clipboard(framework::AppContext& context,
                                                      vault::SecretString value, bool sensitive) {
    return copy_to_clipboard(context, qt_clipboard(), std::move(value), sensitive);
}

void clear_clipboard_later(framework::AppContext& context, ClipboardPort& port,
                           const vault::SecretString& value) {
    const DigestKey* key = digest_key();
    if (key == nullptr) {
        return;
    }
    auto pending = std::make_shared<PendingClear>();
    pending->port = &port;
    pending->key = key;
    pending->length = value.size();
    pending->digest = keyed_digest(*pending, value.bytes().data(), value.size());
    pending->deadline = context.scheduler().now() + clipboard_clear_delay;

    // Qt hands a clipboard it owns to the desktop's clipboard manager when it quits: a secret
    // still waiting goes first.
    quit_clears().add(pending);
    context_clears(context).add(std::move(pending));
}

}  // namespace vorlamen
