#pragma once

#include <QStackedLayout>
#include <QWidget>

namespace vorlamen::auth {

// The steps' pages, as tall as the one shown: a plain stack answers height-for-width with its
// tallest page, which spread a short step's parts over the room of the longest. Callers
// `invalidate()` after changing the page.
class ShownPageStack final : public QStackedLayout {
  public:
    using QStackedLayout::QStackedLayout;

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override {
        const QWidget* page = currentWidget();
        if (page == nullptr) {
            return 0;
        }
        return page->hasHeightForWidth() ? page->heightForWidth(width) : page->sizeHint().height();
    }
    [[nodiscard]] QSize sizeHint() const override {
        const QWidget* page = currentWidget();
        return page != nullptr ? page->sizeHint() : QSize();
    }
    [[nodiscard]] QSize minimumSize() const override {
        const QWidget* page = currentWidget();
        return page != nullptr ? page->minimumSizeHint() : QSize();
    }
};

}  // namespace vorlamen::auth
