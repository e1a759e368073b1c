#include "shell/tray.h"

namespace vorlamen::shell::tray {

QAction* Tray::entry(std::string_view id) const {
    for (std::size_t index = 0; index < tray_entry_ids.size(); ++index) {
        if (!id.empty() && tray_entry_ids[index] == id) {
            return entries[index].data();
        }
    }
    return nullptr;
}

void build_tray_menu(framework::AppContext&) {}

bool show_tray(framework::AppContext&, framework::Sender<std::string>) {
    return false;
}

framework::ForegroundTask watch_tray_events(framework::AppContext& context,
                                            framework::Receiver<std::string> ids) {
    return framework::receive(std::move(ids), context.root(), [](std::string) {});
}

}  // namespace vorlamen::shell::tray
