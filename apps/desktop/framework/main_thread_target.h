#pragma once

#include <QObject>

namespace vorlamen::framework::detail {

// The receiver of `post_to_main` calls while an `AppContext` lives; it owns nothing else.
class MainThreadTarget final : public QObject {
  public:
    MainThreadTarget();
    ~MainThreadTarget() override;

  protected:
    void customEvent(QEvent* event) override;
};

}  // namespace vorlamen::framework::detail
