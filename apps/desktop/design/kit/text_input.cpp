/*
 * Gives each input an id from one process-wide atomic counter starting at 1, repeats it as a Qt
 * property and removes the frame.
 */
#include "design/kit/text_input.h"

#include <atomic>

namespace vorlamen::design::kit {

namespace {

std::uint64_t next_entity_id() {
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

TextInput::TextInput(QWidget* parent) : QLineEdit(parent), entity_id_(next_entity_id()) {
    setProperty("entity_id", QVariant::fromValue<qulonglong>(entity_id_));
    setFrame(false);
}

}  // namespace vorlamen::design::kit
