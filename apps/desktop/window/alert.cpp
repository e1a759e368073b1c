#include "window/alert.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <utility>

namespace vorlamen::window {

namespace {

QMessageBox::Icon icon_of(AlertLevel level) {
    switch (level) {
        case AlertLevel::Information:
            return QMessageBox::Information;
        case AlertLevel::Warning:
            return QMessageBox::Warning;
        case AlertLevel::Critical:
            return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

// A message box that ends without an answer on Escape and on closing: QMessageBox itself
// ignores both unless it has an escape button, and it makes a lone button the escape button.
class AlertBox final : public QMessageBox {
  public:
    AlertBox(QWidget& window, framework::Promise<AlertAnswer> promise)
        : QMessageBox(&window), promise_(std::move(promise)) {
        setAttribute(Qt::WA_DeleteOnClose);
        setWindowModality(Qt::WindowModal);
        connect(this, &QMessageBox::buttonClicked, this, [this](QAbstractButton* button) {
            for (std::size_t i = 0; i < buttons_.size(); ++i) {
                if (buttons_[i] == button) {
                    settle(i);
                }
            }
        });
        connect(this, &QDialog::finished, this, [this] {
            settle(std::nullopt);
            deleteLater();
        });
    }

    ~AlertBox() override { settle(std::nullopt); }

    void add_answer(const QString& label) {
        QPushButton* button = addButton(label, QMessageBox::ActionRole);
        buttons_.push_back(button);
    }

    // Ends the prompt without an answer.
    void dismiss() {
        settle(std::nullopt);
        done(QDialog::Rejected);
    }

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
            dismiss();
            return;
        }
        QMessageBox::keyPressEvent(event);
    }

    void closeEvent(QCloseEvent* event) override {
        settle(std::nullopt);
        event->accept();
        // QDialog's own handling rejects and hides; QMessageBox's would refuse the close.
        QDialog::closeEvent(event);  // NOLINT(bugprone-parent-virtual-call)
    }

    void hideEvent(QHideEvent* event) override {
        QMessageBox::hideEvent(event);
        // Hidden with the application's windows, the prompt would wait unseen for an answer that
        // cannot come; it ends as one closed.
        if (!event->spontaneous() && promise_) {
            settle(std::nullopt);
            deleteLater();
        }
    }

  private:
    void settle(AlertAnswer answer) {
        if (promise_) {
            auto promise = std::move(*promise_);
            promise_.reset();
            promise.set_value(answer);
        }
    }

    std::optional<framework::Promise<AlertAnswer>> promise_;
    std::vector<QAbstractButton*> buttons_;
};

}  // namespace

framework::Future<AlertAnswer> show_alert(QWidget& window, AlertLevel level, const QString& message,
                                          const std::optional<QString>& detail,
                                          const std::vector<QString>& answers) {
    for (AlertBox* older : window.findChildren<AlertBox*>(Qt::FindDirectChildrenOnly)) {
        older->dismiss();
    }

    auto [promise, future] = framework::make_promise<AlertAnswer>();
    auto* box = new AlertBox(window, std::move(promise));
    box->setIcon(icon_of(level));
    // Messages carry texts of outside origin (a web page's site, names from the server): never
    // read as markup.
    box->setTextFormat(Qt::PlainText);
    box->setText(message);
    if (detail) {
        box->setInformativeText(*detail);
        if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
            label->setTextFormat(Qt::PlainText);
        }
    }
    for (const QString& answer : answers) {
        box->add_answer(answer);
    }
    box->open();
    return std::move(future);
}

}  // namespace vorlamen::window
