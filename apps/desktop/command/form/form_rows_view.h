#pragma once

// The item form's body on screen: one widget per body row key, made when the key first appears
// and deleted when it goes, re-ordered and refreshed from each frame. Inputs are the view's and
// only placed inside rows, so a row that goes never takes a typed value with it.

#include <QFont>
#include <QPointer>
#include <QWidget>

#include <map>
#include <string>
#include <vector>

#include "command/form/form_frame.h"
#include "command/form/form_view_port.h"
#include "framework/app_globals.h"

class QLabel;
class QHBoxLayout;
class QVBoxLayout;

namespace vorlamen::command::form {

class BodyRowView;

// The width of one line of `text` in Rubik at `px` and `weight`; 0 for an empty text.
[[nodiscard]] int measure_text_width(const QString& text, int px, QFont::Weight weight);

// The chip of one hashtag: its text as stored and ("remove-tag-" + text), which removes every
// equal hashtag.
[[nodiscard]] QWidget* tag_chip(FormViewPort& port, const std::string& text, QWidget* parent);

// The bordered box around one input: 1.5 px in the error colour when invalid, "ring" when
// focused, else "input.border", filled with the palette's card colour. A press anywhere in it
// focuses its input. The view owns the input and may delete it while the box lives on (a closed
// hashtag input), so the box never reads one that went.
class FieldBox final : public QWidget {
    Q_OBJECT

  public:
    FieldBox(const framework::AppGlobals& globals, QWidget* parent = nullptr);
    // Makes `input` the box's one input, in place of any other.
    void set_input(QWidget* input);
    void set_state(bool focused, bool invalid);
    // The input; null before `set_input` and once the view deleted it.
    [[nodiscard]] QWidget* input() const noexcept { return input_.data(); }
    [[nodiscard]] QHBoxLayout* row() const noexcept { return row_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    const framework::AppGlobals& globals_;
    QHBoxLayout* row_;
    QPointer<QWidget> input_;
    bool focused_ = false;
    bool invalid_ = false;
};

class FormRowsView final : public QWidget {
    Q_OBJECT

  public:
    explicit FormRowsView(FormViewPort& port, QWidget* parent = nullptr);
    ~FormRowsView() override;

    // Brings the rows in line with `body`.
    void show_body(const FormBody& body);
    // Deletes every row, keeping the inputs; rows are shaped by the kind they were made for.
    void drop_rows();
    // The row widget of `key`, or null.
    [[nodiscard]] BodyRowView* row(const BodyRow::Key& key) const;
    // The hashtag pill, while the hashtag input is open.
    [[nodiscard]] QWidget* tag_pill() const;
    [[nodiscard]] std::size_t row_count() const noexcept { return rows_.size(); }
    // Widgets made since the view was built, for the refresh checks.
    [[nodiscard]] std::uint64_t rows_made() const noexcept { return rows_made_; }

  private:
    FormViewPort& port_;
    QVBoxLayout* layout_;
    std::map<BodyRow::Key, BodyRowView*> rows_;
    std::vector<BodyRow::Key> order_;
    std::uint64_t rows_made_ = 0;
};

}  // namespace vorlamen::command::form
