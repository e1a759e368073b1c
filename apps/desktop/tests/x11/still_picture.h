#pragma once

// A screenshot taken only once the picture holds still: the demos grab their window (or the
// screen) every 50 ms and keep the picture once a few grabs in a row are the same.

#include <QCoreApplication>
#include <QImage>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdlib>
#include <functional>

#include "platform/log.h"

namespace vorlamen::x11_testing {

// Counts grabs: still once `needed` grabs in a row are the same picture, which is not `before`
// (the screen before the window showed, when given) and not empty.
class StillPicture {
  public:
    explicit StillPicture(QImage before = {}, int needed = 3)
        : before_(std::move(before)), needed_(needed) {}

    // Takes the next grab; true once the picture holds still.
    bool add(const QImage& picture) {
        same_ = !picture.isNull() && picture != before_ && picture == last_ ? same_ + 1 : 1;
        last_ = picture;
        return same_ >= needed_;
    }

  private:
    QImage before_;
    QImage last_;
    int same_ = 0;
    int needed_;
};

// Runs the application until `grab` gives a still picture of `window` (once it is exposed),
// saves it at `path` as PNG and quits; the status: EXIT_FAILURE when it cannot be written.
inline int save_when_still(QWidget& window, const std::function<QImage()>& grab,
                           const QString& path) {
    StillPicture still;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &window, [&] {
        if (window.windowHandle() == nullptr || !window.windowHandle()->isExposed()) {
            return;
        }
        const QImage picture = grab();
        if (!still.add(picture)) {
            return;
        }
        look.stop();
        if (!picture.save(path, "PNG")) {
            platform::log_failure("can't write the screenshot", "the file was not written");
            QCoreApplication::exit(EXIT_FAILURE);
            return;
        }
        QCoreApplication::quit();
    });
    look.start(50);
    return QCoreApplication::exec();
}

}  // namespace vorlamen::x11_testing
