#pragma once

#include <QApplication>

namespace vorlamen::framework {

class KeyDispatcher;

// The program's QApplication. Key presses are taken here, at their first delivery to a widget
// (Qt then hands a press to the widget's parents inside that one delivery, where an event filter
// would see it again for each), and go to the key dispatcher of the live `AppContext`. Only a
// quit ends the loop: closing the last window does not. Its construction sets the picture
// readers' allocation limit (framework/picture_bound.h) for the whole program.
class Application final : public QApplication {
  public:
    Application(int& argc, char** argv);
    ~Application() override;

    [[nodiscard]] static Application* instance() noexcept;

    // Set by `AppContext` for its lifetime.
    void set_key_dispatcher(KeyDispatcher* dispatcher) noexcept { dispatcher_ = dispatcher; }

    bool notify(QObject* receiver, QEvent* event) override;

  private:
    KeyDispatcher* dispatcher_ = nullptr;
};

}  // namespace vorlamen::framework
