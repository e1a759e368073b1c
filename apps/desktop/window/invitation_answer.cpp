#include "window/invitation_answer.h"

#include "window/toast.h"

namespace vorlamen::window {

void finish_invitation_answer(InvitationAnswerWindow* window, const QString& text,
                              bool joined_and_accepted, framework::AppContext& context) {
    if (window == nullptr) {
        static_cast<void>(show_toast(text, std::nullopt, nullptr, context));
        return;
    }
    window->end_answering();
    static_cast<void>(show_toast(text, std::nullopt, window->widget(), context));
    if (joined_and_accepted) {
        window->refresh_spaces_store();
    }
    window->redraw();
}

}  // namespace vorlamen::window
