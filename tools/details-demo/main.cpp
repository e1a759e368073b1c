// The details page of a made-up login in one of its states, for screenshots.
//
//   details_demo [--state STATE] [--screenshot FILE]
// States: login (a weak password with its notice, rows, tags, dates and footer) and revealed
// (the same with the password "ab12!?cd" revealed). With --screenshot it writes the page once it
// is still and exits.

#include <QCommandLineParser>
#include <QImage>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <cstdlib>

#include "command/details/details_view.h"
#include "command/details/fields/summary_rows.h"
#include "design/start_up.h"
#include "framework/app_context.h"
#include "framework/application.h"
#include "platform/log.h"
#include "shell/i18n/translate.h"
#include "vault/item/totp_record.h"

namespace {

using namespace vorlamen;
using namespace vorlamen::command::details;

vault::Item demo_item() {
    vault::Login login;
    login.username = vault::SecretString("ana@example.com");
    login.password = vault::SecretString("ab12!?cd");
    login.urls = {vault::SecretString("https://bank.example.com/")};
    vault::Item item;
    item.title = vault::SecretString("Bank");
    item.content = vault::ItemContent(std::move(login));
    item.notes = vault::SecretString("Branch 0042, ask for Maria.");
    item.tags = {vault::SecretString("work"), vault::SecretString("finance")};
    return item;
}

DetailsModel demo_model(const vault::Item& item) {
    DetailsModel model;
    model.rows = item_summary_rows(item, "");
    model.title = vault::SecretString(item.title.view());
    model.subtitle = i18n::kind_label(vault::ContentKind::Login);
    model.dates = i18n::translate("details.dates", {{"updated", local_date(1'804'248'000'000)},
                                                    {"created", local_date(1'772'712'000'000)}});
    model.notices.push_back(
        {"icons/triangle-alert.svg", i18n::translate("details.weak"),
         NoticeLink{i18n::translate("details.changePassword"),
                    {NoticeAction::Kind::EditField, {DetailField::Password, 0}}},
         NoticeTone::Warning});
    model.field_warnings.push_back(
        {{DetailField::Password, 0}, i18n::translate("security.kinds.weak"), NoticeTone::Warning});
    model.default_row = 1;
    for (const vault::SecretString& tag : item.tags) {
        model.tags.emplace_back(tag.view());
    }
    return model;
}

}  // namespace

int main(int argc, char** argv) {
    framework::Application app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"state", "The page's state.", "STATE", "login"});
    parser.addOption({"screenshot", "Write the page to FILE (PNG) and exit.", "FILE"});
    parser.process(app);

    framework::AppContext context(app);
    design::start_design(context);
    const vault::Item item = demo_item();
    DetailsSource source;
    source.build_model = [&item](const vault::ItemId&, const std::optional<HeldFor>&)
        -> std::expected<DetailsModel, std::pair<ReadFailure, std::string>> {
        return demo_model(item);
    };
    source.read_field = [&item](const vault::ItemId&, const FieldRef& field) {
        return field_display_value(item, field.field, field.index);
    };
    DetailsHooks hooks;
    hooks.item_action_codes = [](const ItemActionFlags&) {
        return std::vector<std::uint8_t>{1, 3, 7, 8};
    };
    hooks.copy_item_field = [](const FieldRef&) {};
    DetailsView view(
        context.globals(), context.scheduler(), std::move(source), std::move(hooks),
        [](const DetailsEvent&) {}, FooterKeys{"ctrl+c", "ctrl+k"});
    view.resize(560, 640);
    view.setAutoFillBackground(true);
    view.show();
    if (!view.open_item(item.id)) {
        return EXIT_FAILURE;
    }
    const QString state = parser.value("state");
    if (state == "revealed") {
        view.press(DetailsKey::ToggleReveal);
    } else if (state != "login") {
        std::fprintf(stderr, "details_demo: unknown state\n");
        return EXIT_FAILURE;
    }
    if (!parser.isSet("screenshot")) {
        return QCoreApplication::exec();
    }
    // Written once three grabs in a row are the same.
    QImage last;
    int same = 0;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &app, [&] {
        if (view.windowHandle() == nullptr || !view.windowHandle()->isExposed()) {
            return;
        }
        const QImage picture = view.grab().toImage();
        same = !picture.isNull() && picture == last ? same + 1 : 1;
        last = picture;
        if (same < 3) {
            return;
        }
        if (!picture.save(parser.value("screenshot"), "PNG")) {
            platform::log_failure("can't write the screenshot", "the file was not written");
            QCoreApplication::exit(EXIT_FAILURE);
            return;
        }
        QCoreApplication::quit();
    });
    look.start(50);
    return QCoreApplication::exec();
}
