#pragma once

// The item form on screen: the command window's kind-6 child view. It holds the form's state,
// draws each frame (`ItemForm::render`, once per change) into its header, rows and footer, and
// binds one line edit to each input: made when its key first appears, deleted when it goes, so
// a row that goes and comes back shows the same widget with its text. Another form shown in
// the same view refills the widgets it shares with the last one.

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <array>
#include <map>
#include <memory>
#include <optional>

#include "command/child_view.h"
#include "command/form/form_frame.h"
#include "command/form/form_view_port.h"
#include "command/form/item_form.h"
#include "command/generator/rules/form_handover.h"

class QScrollArea;

namespace vorlamen::framework {
class AppContext;
}

namespace vorlamen::command::form {

class FormHeader;
class FormRowsView;
class FormFooter;
class FormPasswordTarget;
class SaveInButton;
class TagPopover;

class ItemFormView final : public QWidget, public ChildView, public FormViewPort {
    Q_OBJECT

  public:
    ItemFormView(framework::AppContext& context, ItemForm form, QWidget* parent = nullptr);
    ~ItemFormView() override;

    [[nodiscard]] ChildViewKind kind() const override { return ChildViewKind::ItemForm; }
    [[nodiscard]] QWidget* widget() override { return this; }
    // `refocus_form`: the question or popup over the form when one shows, else keeps a focus
    // inside the focus order, else takes the first field.
    void focus() override;

    [[nodiscard]] ItemForm& form() noexcept override { return form_; }
    [[nodiscard]] const ItemForm& form() const noexcept { return form_; }
    [[nodiscard]] framework::AppContext& context() override { return context_; }
    // The scroll area of the rows ("form-rows").
    [[nodiscard]] QScrollArea* rows_scroll() const noexcept { return rows_scroll_; }
    [[nodiscard]] FormRowsView* rows_view() const noexcept { return rows_; }
    [[nodiscard]] TagPopover* tag_popover() const noexcept { return popover_; }
    // The widget bound to `key`, or null.
    [[nodiscard]] QWidget* input_widget(InputKey key) const;
    // The focus entry of the widget that has the keyboard focus, or none.
    [[nodiscard]] std::optional<FormFocus> focused_entry() const override;
    // The last frame drawn.
    [[nodiscard]] const FormFrame& frame() const noexcept { return frame_; }
    // Input widgets made and deleted since the view was built.
    [[nodiscard]] std::uint64_t inputs_made() const noexcept { return inputs_made_; }
    [[nodiscard]] std::uint64_t inputs_deleted() const noexcept { return inputs_deleted_; }
    // Times the title's placeholder was written to its line edit.
    [[nodiscard]] std::uint64_t placeholder_writes() const noexcept { return placeholder_writes_; }

    // The decoded picture of the form's site icon; null for none.
    [[nodiscard]] QImage site_picture() const override { return site_picture_; }
    void set_site_picture(QImage picture) { site_picture_ = std::move(picture); }

    // The phone's country list while it is open, or null.
    [[nodiscard]] QWidget* country_panel() const;

    // Shows `form` in place of the one shown: the rows, inputs and lists it shares with the old
    // form are refilled rather than made again, and the old form is released wiped. Open
    // questions, menus and lists of the old form close.
    void show_form(ItemForm form);

    // The form's own write of the input of `key`: the text goes into the form and its widget
    // without a change event. A line edit keeps at most 32,767 UTF-16 units; a longer text is
    // cut there and the form takes the cut text back. False when the form has no such input.
    bool set_input_text(InputKey key, std::string_view text);
    // Draws the form's state: the frame, then the inputs' texts, then the recorded focus.
    void render();
    // Where the generator's save as login writes; it redraws the form and its options panel.
    [[nodiscard]] generator::GeneratedPasswordTarget& password_target() noexcept;

    // FormViewPort
    void changed() override { render(); }
    [[nodiscard]] QWidget* place_input(InputKey key, QWidget* parent) override;
    [[nodiscard]] QWidget* generator_panel(QWidget* parent) override;

  protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    class PanelOwner;
    class PhonePort;
    class EmailPort;
    class AddressPort;

    // Gives the form the view's own hooks where it brings none.
    void install_view_hooks();
    QWidget* make_input(InputKey key);
    // The one handler of the inputs' change, focus, blur and enter events, each redrawing but
    // enter. The excluded characters and the country search are their panels' to watch.
    void on_input_event(InputKey key, InputEvent event);
    void focus_moved(QWidget* old_widget, QWidget* new_widget);
    void sync_inputs();
    void sync_layers();
    void place_list_layers();
    void apply_pending_focus();
    void install_actions();
    void redraw_generator();
    // Draws every text again in the language now chosen, keeping the inputs and the focus.
    void retranslate();
    // Enter: the open list takes it (a hashtag, a country, an address, an e-mail), else the save.
    // Declined unless a text input or the form itself has the focus.
    bool submit();
    // The generator panel's focusable controls while it shows, at most
    // `generator_panel_controls`.
    [[nodiscard]] std::vector<QWidget*> panel_controls() const;
    // Up (-1) or down (+1) in the focused input's list: the country search, the hashtag input,
    // address line 1, the user name or the e-mail; nothing elsewhere.
    void move_list_highlight(int step);
    // The Escape steps of the lists under the inputs; true when one closed.
    bool dismiss_lists();

    framework::AppContext& context_;
    ItemForm form_;
    QImage site_picture_;
    FormFrame frame_;
    FormHeader* header_ = nullptr;
    QScrollArea* rows_scroll_ = nullptr;
    FormRowsView* rows_ = nullptr;
    FormFooter* footer_ = nullptr;
    TagPopover* popover_ = nullptr;
    QWidget* stash_ = nullptr;
    std::map<InputKey, QWidget*> widgets_;
    std::unique_ptr<PanelOwner> panel_owner_;
    std::unique_ptr<FormPasswordTarget> password_target_;
    std::unique_ptr<PhonePort> phone_port_;
    std::unique_ptr<EmailPort> email_port_;
    std::unique_ptr<AddressPort> address_port_;
    QPointer<QWidget> menu_layer_;
    QPointer<QWidget> confirmation_layer_;
    QPointer<SaveInButton> save_in_button_;
    // The lists under inputs, each made once by its slot, by the field ids it serves.
    struct ListLayer {
        QPointer<QWidget> widget;
        bool made = false;
        // Made by the form's own hook rather than the view's.
        bool own = false;
    };
    std::array<ListLayer, 3> list_layers_;
    // The header's save-in control came from the form's own hook.
    bool own_save_in_ = false;
    std::string shown_placeholder_;
    std::uint64_t shown_generation_ = 0;
    bool rendering_ = false;
    bool writing_ = false;
    std::uint64_t inputs_made_ = 0;
    std::uint64_t inputs_deleted_ = 0;
    std::uint64_t placeholder_writes_ = 0;
};

}  // namespace vorlamen::command::form
