#pragma once

#include <QLabel>
#include <QStaticText>
#include <QString>

namespace vorlamen::design {

// A label that shows its text as plain text on one line, cut with "…" at its width when `elided`
// (it then takes any width it is given). `text()` stays the whole text.
class ElidedLabel final : public QLabel {
  public:
    explicit ElidedLabel(const QString& text, QWidget* parent = nullptr, bool elided = true);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString laid_for_;
    int laid_width_ = -1;
    QStaticText laid_;
};

}  // namespace vorlamen::design
