#pragma once

// The details page's header row and its sharing widgets: the share button, the drop-down share
// panel, the keep sheet with its keeper rows, and the small elements they share with other
// views (the recipient field, the send button, menus, chips, avatars and row texts). Every
// widget draws the state the share controller keeps and forwards its events; rows are updated
// in place and come or go only when their number changes.

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "command/details/details_view.h"
#include "command/details/share_controller.h"
#include "design/kit/button.h"
#include "framework/app_context.h"
#include "framework/app_globals.h"
#include "framework/key_dispatcher.h"

class QLineEdit;
class QScrollArea;
class QVBoxLayout;
class QVariantAnimation;

namespace vorlamen::command::details {

// --- shared elements ----------------------------------------------------------------------------

// One line of plain text in the given style, cut with "…" to its width.
class ElidedText final : public QWidget {
  public:
    ElidedText(const QFont& font, const QColor& colour, int line_height, QWidget* parent);
    void set_text(const QString& text);
    [[nodiscard]] const QString& text() const noexcept { return text_; }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QFont font_;
    QColor colour_;
    int line_height_;
    QString text_;
};

// A title line: 14 px, the text colour.
[[nodiscard]] ElidedText* row_title(const framework::AppGlobals& globals, const QString& text,
                                    QWidget* parent);
// A title over a second line (12 px, the muted colour), both cut with "…".
class RowLines final : public QWidget {
  public:
    RowLines(const framework::AppGlobals& globals, QWidget* parent);
    void set(const QString& title, const QString& subtitle);
    [[nodiscard]] ElidedText* title() const noexcept { return title_; }
    [[nodiscard]] ElidedText* subtitle() const noexcept { return subtitle_; }

  private:
    ElidedText* title_;
    ElidedText* subtitle_;
};
[[nodiscard]] RowLines* row_lines(const framework::AppGlobals& globals, const QString& title,
                                  const QString& subtitle, QWidget* parent);
// A person's texts: the display name over the e-mail when the name is not blank (48 px rows),
// else the e-mail alone (40 px rows).
struct PersonLines {
    RowLines* widget = nullptr;
    int height = 40;
};
[[nodiscard]] PersonLines person_lines(const framework::AppGlobals& globals,
                                       const std::optional<std::string>& name,
                                       const std::string& email, QWidget* parent);

// The 24 px round avatar with the text's letter.
class ShareAvatar final : public QWidget {
  public:
    ShareAvatar(const framework::AppGlobals& globals, QWidget* parent);
    void set(const std::string& text, bool highlighted);
    [[nodiscard]] const QString& letter() const noexcept { return letter_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    const framework::AppGlobals& globals_;
    QString letter_;
    bool highlighted_ = false;
};
[[nodiscard]] ShareAvatar* share_avatar(const framework::AppGlobals& globals,
                                        const std::string& text, bool highlighted, QWidget* parent);

// A level chip: the text, then a chevron.
class LevelChip final : public QWidget {
  public:
    LevelChip(const framework::AppGlobals& globals, QWidget* parent);
    void set_text(const QString& text);
    [[nodiscard]] QString text() const;

  private:
    QLabel* label_;
};
[[nodiscard]] LevelChip* share_level_chip(const framework::AppGlobals& globals, const QString& text,
                                          QWidget* parent);

// The floating surface of menus and suggestions: 184 px wide by default, raised background,
// border, 14 px radius and the menu shadow; presses inside stop here. Its key context is
// "CommandMenu".
class MenuSurface final : public QFrame {
  public:
    MenuSurface(const framework::AppGlobals& globals, QWidget* parent);
    [[nodiscard]] QVBoxLayout* column() const noexcept { return column_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    const framework::AppGlobals& globals_;
    QVBoxLayout* column_;
};
[[nodiscard]] MenuSurface* menu_surface(const framework::AppGlobals& globals, QWidget* parent);

// What a menu with the focus does with the window's keys: up and down step its highlight (-1,
// +1), Enter runs it and Escape closes the menu. Tab is taken too, so that nothing behind the
// menu acts on it.
struct MenuKeys {
    std::function<void(int step)> step;
    std::function<void()> confirm;
    std::function<void()> close;
};
void bind_menu_keys(framework::KeyDispatcher& keys, MenuSurface* menu, MenuKeys answers);

// One menu option: 32 px, the label in its colour (weight 500 when marked) and a check mark
// when marked; the line colour behind it when highlighted. A muted option takes no pointer.
class MenuOptionRow final : public QWidget {
  public:
    MenuOptionRow(const framework::AppGlobals& globals, QWidget* parent);
    void set(const QString& label, const QColor& colour, bool marked, bool highlighted, bool inert);
    std::function<void()> on_hover;
    std::function<void()> on_click;
    [[nodiscard]] bool highlighted() const noexcept { return highlighted_; }
    [[nodiscard]] bool marked() const noexcept { return marked_; }
    [[nodiscard]] const QString& label() const noexcept { return label_; }
    [[nodiscard]] const QColor& colour() const noexcept { return colour_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    const framework::AppGlobals& globals_;
    QString label_;
    QColor colour_;
    bool marked_ = false;
    bool highlighted_ = false;
    bool inert_ = false;
};
[[nodiscard]] MenuOptionRow* menu_option_row(const framework::AppGlobals& globals,
                                             const QString& id, const QString& label,
                                             const QColor& colour, bool marked, bool highlighted,
                                             QWidget* parent);

// The framed single-line input: 40 px, 12 px radius, a 1.5 px border in the given colour.
class RecipientField final : public QWidget {
  public:
    RecipientField(const framework::AppGlobals& globals, QLineEdit* input, QWidget* parent);
    void set_border(const QColor& colour);
    [[nodiscard]] const QColor& border() const noexcept { return border_; }
    [[nodiscard]] QLineEdit* input() const noexcept { return input_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QLineEdit* input_;
    QColor border_;
    QColor fill_;
};
[[nodiscard]] RecipientField* recipient_field(const framework::AppGlobals& globals,
                                              QLineEdit* input, const QColor& border,
                                              QWidget* parent);

// The square send button: the send icon, dimmed and disabled while busy, or the loader turning
// once per 0.8 s while sending; its text is the tooltip.
class SendButton final : public QWidget {
  public:
    SendButton(const framework::AppGlobals& globals, const QString& id, const QString& text,
               QWidget* parent);
    void set_state(bool sending, bool busy);
    [[nodiscard]] bool sending() const noexcept { return sending_; }
    [[nodiscard]] bool loader_running() const;
    std::function<void()> on_click;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    const framework::AppGlobals& globals_;
    QVariantAnimation* spin_;
    bool sending_ = false;
    bool busy_ = false;
};
[[nodiscard]] SendButton* send_button(const framework::AppGlobals& globals, const QString& id,
                                      const QString& text, bool sending, bool busy,
                                      QWidget* parent);

// The settings window's Share button of an account item ("share-secret-key",
// "share-recovery-code"); `click` is its action.
[[nodiscard]] design::kit::Button* account_share_button(const framework::AppGlobals& globals,
                                                        const QString& id,
                                                        std::function<void()> click,
                                                        QWidget* parent);

// --- the header ---------------------------------------------------------------------------------

// The share or keep control: the share icon, then the count, or the loading block while the
// count is not known.
class ShareButton final : public QWidget {
  public:
    ShareButton(const framework::AppGlobals& globals, QWidget* parent);
    void set(bool active, bool known, std::uint64_t count);
    std::function<void()> on_click;
    [[nodiscard]] bool active() const noexcept { return active_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    const framework::AppGlobals& globals_;
    QWidget* loading_;
    bool active_ = false;
    bool known_ = true;
    std::uint64_t count_ = 0;
};
[[nodiscard]] ShareButton* share_button(const framework::AppGlobals& globals, bool active,
                                        bool known, std::uint64_t count, QWidget* parent);

class ItemShareView;
class KeepSheetView;

// The header row in the page's header slot: back, kind icon, title over subtitle, the share
// or keep control, favourite and pin. A left press on the bare row moves the window.
class DetailsHeader final : public QWidget {
  public:
    DetailsHeader(const framework::AppGlobals& globals, DetailsView& view,
                  std::shared_ptr<ShareController> share, QWidget* slot);
    void render();
    [[nodiscard]] ShareButton* control() const noexcept { return control_; }

  private:
    const framework::AppGlobals& globals_;
    DetailsView& view_;
    std::shared_ptr<ShareController> share_;
    QWidget* back_;
    QWidget* kind_;
    QWidget* favorite_;
    QWidget* pin_;
    ShareButton* control_;
    int kind_code_ = -1;
    // The site icon the kind icon was drawn with.
    std::shared_ptr<const IconImage> kind_picture_;
};
void render_details_header(DetailsHeader& header);

// --- the share panel ----------------------------------------------------------------------------

// The drop-down share panel, drawn in the page's sheets layer under the share control.
class ItemShareView final : public QWidget {
  public:
    ItemShareView(const framework::AppGlobals& globals, std::shared_ptr<ShareController> share,
                  QWidget* layer);
    ~ItemShareView() override;
    // Brings the panel in line with the state; `anchor` is the share control.
    void render(const QWidget* anchor);
    [[nodiscard]] QLineEdit* input() const noexcept { return input_; }
    [[nodiscard]] QWidget* card() const noexcept { return card_; }
    [[nodiscard]] MenuSurface* menu() const noexcept { return menu_; }
    void focus_input();
    void focus_menu();
    void scroll_to_row(std::size_t row);
    // The input's Enter and tab, and the level menus' keys.
    void bind_keys(framework::KeyDispatcher& keys);

  private:
    class Row;
    class Suggestion;
    void render_rows();
    void render_suggestions(const ShareSuggestionList& list);
    void render_menu();
    void place(const QWidget* anchor);

    const framework::AppGlobals& globals_;
    std::shared_ptr<ShareController> share_;
    QFrame* card_;
    QLineEdit* input_;
    RecipientField* field_;
    design::kit::Button* level_;
    QLabel* level_text_;
    SendButton* send_;
    QLabel* error_;
    QWidget* list_separator_;
    QScrollArea* list_;
    QVBoxLayout* rows_layout_;
    std::vector<Row*> rows_;
    QWidget* loading_;
    MenuSurface* suggestions_;
    std::vector<Suggestion*> suggestion_rows_;
    MenuSurface* menu_;
    std::vector<MenuOptionRow*> options_;
    std::vector<QWidget*> dividers_;
    std::optional<RowMenu> shown_menu_;
    QWidget* closing_layer_;
};

// --- the keep sheet -----------------------------------------------------------------------------

// One keepers-list row: "keep-" and the e-mail, 3 rem with a name, 2.5 rem without.
class KeeperRow final : public QWidget {
  public:
    KeeperRow(const framework::AppGlobals& globals, QWidget* parent);
    void set(std::size_t index, const std::string& email, const std::optional<std::string>& name,
             bool invitation, bool target);
    std::function<void(std::size_t)> on_hover;
    std::function<void(std::size_t)> on_click;
    [[nodiscard]] std::size_t index() const noexcept { return index_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    const framework::AppGlobals& globals_;
    ShareAvatar* avatar_;
    RowLines* lines_;
    LevelChip* chip_;
    std::size_t index_ = 0;
    bool target_ = false;
};
void keeper_row(KeeperRow& row, const Details& details, std::size_t index, const std::string& email,
                const std::optional<std::string>& name, bool invitation);

// The keep sheet under the keep control: the e-mail input and Invite, the error, the keepers
// list and the hint.
class KeepSheetView final : public QWidget {
  public:
    KeepSheetView(const framework::AppGlobals& globals, std::shared_ptr<ShareController> share,
                  DetailsHooks& hooks, ShareServices services, QWidget* layer);
    void render(const QWidget* anchor);
    [[nodiscard]] QLineEdit* input() const noexcept { return input_; }
    [[nodiscard]] QWidget* card() const noexcept { return card_; }
    [[nodiscard]] const std::vector<KeeperRow*>& rows() const noexcept { return rows_; }
    void focus_input();
    void focus_menu();
    // The row menus' keys.
    void bind_keys(framework::KeyDispatcher& keys);
    // The label of row `row`'s menu entry `position`; the plain labels when unset.
    std::function<std::string(std::size_t row, std::size_t position)> option_label;

  private:
    void render_menu(std::size_t entries);

    const framework::AppGlobals& globals_;
    std::shared_ptr<ShareController> share_;
    DetailsHooks& hooks_;
    ShareServices services_;
    QFrame* card_;
    QLineEdit* input_;
    RecipientField* field_;
    SendButton* invite_;
    QLabel* error_;
    QWidget* list_separator_;
    QScrollArea* list_;
    QVBoxLayout* rows_layout_;
    std::vector<KeeperRow*> rows_;
    QLabel* hint_;
    MenuSurface* menu_;
    MenuOptionRow* options_[2];
    QWidget* closing_layer_;
};

// Everything sharing puts on a page, kept alive with it.
struct PageSharing {
    std::shared_ptr<ShareController> controller;
    DetailsHeader* header = nullptr;
    ItemShareView* panel = nullptr;
    KeepSheetView* keep = nullptr;
};

// Fills `view`'s header and sheets with the sharing widgets over `services`, installs the
// sharing hooks (before the view opens its item) and renders them with the page. `context`,
// when given, makes the bare header row drag the window.
PageSharing install_sharing(DetailsView& view, const framework::AppGlobals& globals,
                            ShareServices services, framework::AppContext* context);

}  // namespace vorlamen::command::details
