#pragma once

#include <QLineEdit>

#include <cstdint>

namespace vorlamen::design::kit {

// The component kit's single-line text input: a QLineEdit with a process-wide entity id and a
// masked flag (password echo).
//
// A secret typed here lives in QString copies that Qt frees without wiping them, so it cannot
// be wiped reliably: callers move the text into a `SecretString` at once and clear the input.
class TextInput final : public QLineEdit {
    Q_OBJECT

  public:
    explicit TextInput(QWidget* parent = nullptr);

    [[nodiscard]] std::uint64_t entity_id() const noexcept { return entity_id_; }
    [[nodiscard]] bool masked() const { return echoMode() == QLineEdit::Password; }
    void set_masked(bool masked) { setEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal); }

  private:
    std::uint64_t entity_id_;
};

}  // namespace vorlamen::design::kit
