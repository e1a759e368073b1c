#pragma once

// The lists drawn under the user name, e-mail and address line 1 inputs. They take no focus,
// so the input keeps it and a click picks before any blur; their texts are plain text, elided
// at the row's width.

#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "framework/app_context.h"

class QScrollArea;

namespace vorlamen::command::form {

// The address list's greatest height before it scrolls.
inline constexpr int address_list_max_height = 198;
inline constexpr int email_row_height = 40;
inline constexpr int address_row_height = 52;

// One painted row: a main text (weight 500 when highlighted), an optional small muted text, the
// highlight background and the "↵" key cap on the highlighted row.
class SuggestionRow final : public QWidget {
    Q_OBJECT
  public:
    enum class Layout : std::uint8_t { Beside, Below };  // the small text after / under the main

    SuggestionRow(framework::AppContext& context, Layout layout, int height, QWidget* parent);
    void show_entry(std::size_t index, QString main, QString small, bool highlighted);

    [[nodiscard]] std::size_t index() const noexcept { return index_; }
    [[nodiscard]] const QString& main_text() const noexcept { return main_; }
    [[nodiscard]] const QString& small_text() const noexcept { return small_; }
    [[nodiscard]] bool highlighted() const noexcept { return highlighted_; }

  signals:
    void clicked(std::size_t index);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    framework::AppContext& context_;
    Layout layout_;
    std::size_t index_ = 0;
    QString main_;
    QString small_;
    bool highlighted_ = false;
};

struct EmailSuggestionEntry {
    QString address;
    std::uint64_t uses = 0;
};

// "email-suggestions": one row per match, ("email-suggestion", index), with its uses as
// "form.emailInOneItem" or "form.emailInItems".
class EmailSuggestionList final : public QWidget {
    Q_OBJECT
  public:
    EmailSuggestionList(framework::AppContext& context, QWidget* parent);
    // `highlighted` is the row at `email_choice` while the list is open, else nothing.
    void refresh(const std::vector<EmailSuggestionEntry>& entries,
                 std::optional<std::size_t> highlighted);
    [[nodiscard]] std::vector<SuggestionRow*> rows() const;

  signals:
    void picked(std::size_t index);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    framework::AppContext& context_;
    std::vector<SuggestionRow*> rows_;
};

struct AddressSuggestionEntry {
    QString main;
    QString secondary;
};

// "address-suggestions": a band of at most 198 px scrolling over any number of suggestions, with
// widgets only for the rows in view, then the "form.addressesFromGoogle" footer.
class AddressSuggestionList final : public QWidget {
    Q_OBJECT
  public:
    AddressSuggestionList(framework::AppContext& context, QWidget* parent);
    // Draws `entries` with the row at `highlighted` marked and kept in view.
    void refresh(std::vector<AddressSuggestionEntry> entries, std::size_t highlighted);
    [[nodiscard]] QScrollArea* band() const noexcept { return band_; }
    // The row widgets that exist now (those in view), in list order.
    [[nodiscard]] std::vector<SuggestionRow*> rows_in_view() const;

  signals:
    void picked(std::size_t index);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void place_rows();

    framework::AppContext& context_;
    QScrollArea* band_;
    QWidget* body_;
    std::vector<AddressSuggestionEntry> entries_;
    std::size_t highlighted_ = 0;
    std::vector<SuggestionRow*> pool_;
};

}  // namespace vorlamen::command::form
