#pragma once

// The banner at the foot of the home list, over the row actions: a pending recovery with its
// cancel button, else the newest item shared with the user with Open and a dismiss button. It
// places itself along the bottom of its parent and is made again only when what it shows
// changed.

#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

#include "command/notices/home_notices.h"
#include "command/notices/notice_banner.h"
#include "framework/app_context.h"
#include "vault/base/item_id.h"

namespace vorlamen::command {

// What the banner's buttons do; each runs after the click's event, so it may replace the banner.
struct BannerHandlers {
    std::function<void(const vault::ItemId&)> open_received;
    std::function<void(const vault::ItemId&)> dismiss_received;
    std::function<void()> cancel_recovery;
};

// How far above the bottom of the list the banner sits, in rem: clear of the row actions.
inline constexpr double banner_bottom_rem = 4.25;

class NoticeBannerView final : public QWidget {
    Q_OBJECT

  public:
    NoticeBannerView(framework::AppContext& context, BannerHandlers handlers, QWidget* parent);

    // Shows the banner of `notice` (a recovery or received notice; null or any other hides it).
    // `now_ms` is the current instant for the recovery's date.
    void show_notice(const Notice* notice, bool recovery_busy, std::int64_t now_ms);
    void set_rem(double rem_px);
    // How many times the banner's widgets were made.
    [[nodiscard]] int builds() const noexcept { return builds_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void rebuild();
    void place();

    framework::AppContext& context_;
    BannerHandlers handlers_;
    std::optional<BannerTexts> shown_;
    std::optional<vault::ItemId> item_;
    double rem_ = 16.0;
    int builds_ = 0;
};

}  // namespace vorlamen::command
