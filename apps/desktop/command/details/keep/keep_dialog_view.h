#pragma once

// The keep confirmations on screen: one panel over the details page with the title and
// description, the "Make a new recovery code" box, the master-password field, the safety code
// to compare, the error line and Cancel and confirm. The panel is built again whenever what it
// shows changes; the password input lives with the view and moves into each new panel.

#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

#include "command/details/keep/keep_controller.h"
#include "design/kit/text_input.h"
#include "framework/app_context.h"
#include "framework/subscription.h"

namespace vorlamen::command::details {

class DetailsView;
struct PageSharing;

class KeepDialogView final : public QWidget {
  public:
    KeepDialogView(framework::AppContext& context, std::shared_ptr<KeepController> keep,
                   QWidget* layer);

    void render();
    [[nodiscard]] design::kit::TextInput* password_input() const noexcept { return password_; }
    [[nodiscard]] QWidget* panel() const noexcept { return panel_; }

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void rebuild();

    framework::AppContext& context_;
    std::shared_ptr<KeepController> keep_;
    design::kit::TextInput* password_;
    QWidget* layer_;
    QWidget* backdrop_ = nullptr;
    QWidget* panel_ = nullptr;
    QString shown_;  // what the current panel was built from
};

// Everything the keepers put on a page, kept alive with it.
struct PageKeeping {
    std::shared_ptr<KeepController> controller;
    KeepDialogView* dialog = nullptr;
};

// Fills the page's keep hooks with a controller over `services`, draws its confirmations in the
// page's dialog slot, points the keep sheet's input and menu at it and follows the backup state
// (when `observe` is true). Call after `install_sharing`.
PageKeeping install_keeping(DetailsView& view, PageSharing& sharing, framework::AppContext& context,
                            KeepServices services, bool observe);

}  // namespace vorlamen::command::details
