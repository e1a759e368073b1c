/*
 * Asks the person to allow or refuse a passkey use and passes the choice to the bridge through a
 * one-use sender. `show_owner_check` opens the alert and moves the sender into `OwnerCheckWait`,
 * which runs when the alert is answered.
 */
#include "bridge/owner_check.h"

#include <QPointer>

#include "base/i18n/translate.h"
#include "shared/forward/forward.h"

namespace vorlamen::desktop_bridge {

void OwnerCheckWait::operator()(framework::TaskResult<window::AlertAnswer> chosen) {
    // Answer 0 is the first entry of the list built in `show_owner_check`, so the order of that
    // list decides what counts as consent.
    const bool yes = chosen.has_value() && *chosen == window::AlertAnswer(0);
    static_cast<void>(answer.send(yes));
}

void show_owner_check(framework::AppContext& context, bridge::ConfirmKind kind,
                      std::string_view site, bridge::ConfirmAnswerSender answer) {
    shell::show_app(context);
    // Looked up after `show_app`, so that a window brought up by that call can be the one found.
    QPointer<QWidget> window = shell::alert_window(context.globals());
    if (window.isNull()) {
        return;
    }
    const std::string message = kind == bridge::ConfirmKind::Create
                                    ? i18n::translate("ownerCheck.create", {{"site", site}})
                                    : i18n::translate("ownerCheck.signIn", {{"site", site}});
    // Allow has to stay first, because `OwnerCheckWait` compares with index 0.
    const std::vector<QString> answers = {
        QString::fromStdString(i18n::translate("ownerCheck.allow")),
        QString::fromStdString(i18n::translate("ownerCheck.refuse"))};
    auto chosen = window::show_alert(
        *window, window::AlertLevel::Information, QString::fromStdString(message),
        QString::fromStdString(i18n::translate("ownerCheck.description")), answers);
    std::move(chosen).then(context.root(), OwnerCheckWait{std::move(answer)}).detach();
}

}  // namespace vorlamen::desktop_bridge
