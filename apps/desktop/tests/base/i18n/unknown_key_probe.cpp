// Must not compile: the tables hold no such key.
#include "base/i18n/text_key.h"

vorlamen::i18n::TextKey probe() {
    return "common.noSuchKey";
}
