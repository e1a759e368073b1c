#pragma once

#include <QString>
#include <QWidget>

#include "framework/app_context.h"

namespace vorlamen::window {

// What the last step of answering a space invitation needs of the settings window.
class InvitationAnswerWindow {
  public:
    virtual ~InvitationAnswerWindow() = default;
    // The window the toast relates to.
    [[nodiscard]] virtual const QWidget* widget() const = 0;
    // Clears the busy mark and the record of the invitation being answered.
    virtual void end_answering() = 0;
    // Reads the spaces list again.
    virtual void refresh_spaces_store() = 0;
    virtual void redraw() = 0;
};

// Ends answering a space invitation: with the settings window still open (`window` not null),
// clears its busy mark, shows `text` as a toast on its display, reloads the spaces after an
// accepted join and redraws it; without it, only shows the toast on the primary display.
void finish_invitation_answer(InvitationAnswerWindow* window, const QString& text,
                              bool joined_and_accepted, framework::AppContext& context);

}  // namespace vorlamen::window
