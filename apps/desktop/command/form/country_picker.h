#pragma once

// The phone country picker: a search input over every country with its flag, name and calling
// code, opened from the phone input's country button. Its state is the form's while it is open;
// the panel draws that state and is refreshed, never rebuilt, on each keystroke.

#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "command/form/model/country_table.h"
#include "framework/app_context.h"
#include "vault/base/secret.h"

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace vorlamen::command::form {

class FieldBox;

// The list's greatest height; longer lists scroll.
inline constexpr int country_list_max_height = 198;

// The open picker: its search input (owned by the panel), the highlighted row of the current
// search (signed; every use takes it modulo the rows) and the search's change subscription.
struct CountryPicker {
    QPointer<QLineEdit> search;
    std::int64_t highlighted = 0;
    // The watcher of the search's edits, keys and focus; dropping the picker deletes it.
    QPointer<QObject> subscription;
};

// The names of the UI language.
[[nodiscard]] CountryNameLanguage ui_country_language() noexcept;

// The rows of the picker's current search.
[[nodiscard]] std::vector<CountryRow> picker_rows(const CountryPicker& picker);

// One row of the list: the flag (20 × 15), the name (Rubik 14 px on a 20 px line, weight 500
// when highlighted or the current country) and "+" with the calling code, muted. It takes no
// focus, so a click picks before the search loses it; its element id is
// ("phone-country-option", index).
class CountryOptionRow final : public QWidget {
    Q_OBJECT
  public:
    CountryOptionRow(framework::AppContext& context, const CountryRow& row, QWidget* parent);
    // Shows the row at `index` of the list, highlighted or not, bold when `current`.
    void place(std::size_t index, bool highlighted, bool current);
    [[nodiscard]] std::size_t index() const noexcept { return index_; }
    [[nodiscard]] bool highlighted() const noexcept { return highlighted_; }
    [[nodiscard]] QLabel* name_label() const noexcept { return name_; }

  signals:
    void clicked(std::size_t index);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    framework::AppContext& context_;
    QLabel* name_;
    std::size_t index_ = 0;
    bool named_ = false;
    bool highlighted_ = false;
    int weight_ = 400;  // the name's font weight
};

// The picker under the phone input: the search box, then the "phone-countries" list (at most
// 198 px high, scrolling) or "form.noCountry". The 245 rows are made on opening; `refresh`
// re-orders them, keeps the highlighted row in view and shows only the rows in the band.
class CountryPickerPanel final : public QWidget {
    Q_OBJECT
  public:
    CountryPickerPanel(framework::AppContext& context, QWidget* parent);

    // The search input, placeholder "form.searchCountry", for the form to subscribe.
    [[nodiscard]] QLineEdit* search() const noexcept { return search_; }
    // Draws `rows` with the highlight of `picker` and `region` as the current country.
    void refresh(const std::vector<CountryRow>& rows, std::int64_t highlighted,
                 std::string_view region);

    [[nodiscard]] QScrollArea* list() const noexcept { return list_; }
    [[nodiscard]] QLabel* no_country() const noexcept { return no_country_; }
    // The row widgets of the list, in list order (those outside the band hidden).
    [[nodiscard]] std::vector<CountryOptionRow*> shown_rows() const;

  signals:
    // A row was clicked: its index in the list drawn last.
    void row_clicked(std::size_t index);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void place_rows();

    QLineEdit* search_;
    FieldBox* search_box_ = nullptr;
    QScrollArea* list_;
    QWidget* body_ = nullptr;
    QLabel* no_country_;
    QColor card_;
    std::vector<CountryOptionRow*> by_position_;  // table order
    std::vector<CountryOptionRow*> shown_;
    // Set while `refresh` resizes and scrolls the list: it places the rows once, at its end.
    bool refreshing_ = false;
};

// What the picker's steps need of the form.
class PhoneCountryForm {
  public:
    virtual ~PhoneCountryForm() = default;
    [[nodiscard]] virtual std::optional<CountryPicker>& country_picker() = 0;
    [[nodiscard]] virtual std::string& phone_region() = 0;
    // The phone input's text, or nothing when the form has no phone input.
    [[nodiscard]] virtual std::optional<vault::SecretString> phone_text() const = 0;
    // The form's own write of the phone input (no change event).
    virtual void set_phone_text(std::string_view text) = 0;
    virtual void focus_phone() = 0;
    // Shows a new panel for an opened picker and returns its search input. `hide_picker_panel`
    // drops it; it may run inside the search's own focus event, so the panel goes later
    // (`deleteLater`).
    [[nodiscard]] virtual QLineEdit* show_picker_panel() = 0;
    virtual void hide_picker_panel() = 0;
    virtual void render() = 0;
};

// Opens the picker on the current country (searching nothing) with its search subscribed: a user
// edit resets the highlight, up and down move it, and losing the focus closes the picker. Closes
// an open one instead.
void toggle_country_picker(PhoneCountryForm& form);
// Drops an open picker with no re-render and no focus move; a form that goes calls it first,
// since the search's watch calls back into the form.
void discard_country_picker(PhoneCountryForm& form);
// Closes the picker and gives the focus to the phone input.
void close_country_picker(PhoneCountryForm& form);
// The search lost the focus: the picker closes without moving the focus.
void country_search_blurred(PhoneCountryForm& form);
// The search text changed: the highlight goes back to the first row.
void country_search_changed(PhoneCountryForm& form);
// Takes the row at `index` of the current search (outside it nothing happens): the phone region
// becomes its code, a national number is laid out again in it, and the picker closes.
void choose_phone_country(PhoneCountryForm& form, std::size_t index);
// Up and down without modifiers move the highlight with wrap-around; true when taken.
[[nodiscard]] bool country_picker_key_down(PhoneCountryForm& form, int key,
                                           Qt::KeyboardModifiers modifiers);

}  // namespace vorlamen::command::form
