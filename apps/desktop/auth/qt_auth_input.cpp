/*
 * Gives the controllers one way to read, write and focus text, whether a line edit or a code's
 * state holds it. The widgets are held through QPointer, which turns null when a widget is
 * destroyed: reads of a line edit then give empty text, and focusing does nothing. A code's text
 * lives in the state, held by reference, so the state has to outlive its input.
 */
#include "auth/qt_auth_input.h"

#include <QByteArray>

#include <algorithm>
#include <utility>

namespace vorlamen::auth {

namespace {

// Through a buffer of our own that is wiped; the widget keeps its own copy.
vault::SecretString wiped_utf8(const QString& text) {
    QByteArray utf8 = text.toUtf8();
    vault::SecretString out(
        std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
    std::fill(utf8.begin(), utf8.end(), '\0');
    return out;
}

}  // namespace

std::string LineEditInput::text() const {
    if (edit_ == nullptr) {
        return {};
    }
    return edit_->text().toStdString();
}

vault::SecretString LineEditInput::secret_text() const {
    if (edit_ == nullptr) {
        return vault::SecretString();
    }
    return wiped_utf8(edit_->text());
}

void LineEditInput::set_text(std::string_view text) {
    if (edit_ != nullptr) {
        edit_->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    }
}

void LineEditInput::clear() {
    if (edit_ != nullptr) {
        edit_->clear();
    }
}

void LineEditInput::focus() {
    if (edit_ != nullptr) {
        edit_->setFocus(Qt::OtherFocusReason);
    }
}

void LineEditInput::select_all() {
    if (edit_ != nullptr) {
        edit_->selectAll();
    }
}

std::string CodeInput::text() const {
    return std::string(state_.value().view());
}

vault::SecretString CodeInput::secret_text() const {
    return vault::SecretString(state_.value().view());
}

void CodeInput::set_text(std::string_view text) {
    // The earlier value is kept and put back, so a nested call made from one of the state's
    // reports does not end the outer call's setting_ early.
    const bool was = std::exchange(setting_, true);
    // The range from 0 to the current length makes the new digits replace the whole code instead
    // of being added to it.
    design::insert_code_digits(state_, std::pair<std::size_t, std::size_t>{0, state_.length()},
                               text);
    setting_ = was;
    if (view_ != nullptr) {
        view_->update();
    }
}

void CodeInput::clear() {
    // Goes through set_text so that the reports of a clearing also run with setting_ true.
    set_text({});
}

void CodeInput::focus() {
    if (view_ != nullptr) {
        view_->setFocus(Qt::OtherFocusReason);
    }
}

}  // namespace vorlamen::auth
