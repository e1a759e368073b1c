// Opening the item form over a vault of 10,000 items (6,000 logins whose user names come from 400
// addresses in mixed case and spacing, 4,000 of the other kinds, three tags each from 200), each
// timed in turns beside its baseline:
// - OpenStored: `open_item_form_for_item` of one login (3 websites, 5 custom fields, 2 passkeys)
//   with a warm suggestion cache, up to its view pushed offscreen, beside `read_item` of the same
//   item (target: at most 3x);
// - SuggestionsFirstOpen: `ItemForm::make` of a login with an empty cache, beside a live listing
//   plus one lower-casing per tag and candidate (target: at most 1.3x);
// - OpenWarm: `ItemForm::new_from` of a new login with a warm cache, beside one live listing
//   (target: at most 0.05x): a guard that a warm open lists nothing;
// - OpenWarmBuild: the same, beside the form built from the same suggestions and spaces already
//   in hand (`ItemForm::make` with the lists, a copy of the spaces, `build_fields` and the first
//   focus), so what it adds is the two cache look-ups under the vault lock (target: within 1.3x);
// - CurrentDraft: `current_draft` and `has_unsaved_changes` of an identity form (16 values, 3
//   custom fields, 5 tags), beside a deep copy of the same draft and one comparison (target: at
//   most 2x).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench_offscreen.h"
#include "bench_vault.h"
#include "command/form/form_suggestion_cache.h"
#include "command/form/item_form.h"
#include "command/form/openers.h"
#include "command/list/list_globals.h"
#include "command/window/command_window_view.h"
#include "paired_timing.h"
#include "session/session.h"
#include "vault/base/unicode.h"
#include "vault/store/items.h"
#include "window/window_animation.h"

namespace {

using namespace vorlamen;
using bench::check;
using bench::must;

framework::AppContext* context = nullptr;

constexpr std::size_t item_count = 10000;
constexpr std::size_t login_count = 6000;

vault::SecretBytes& unlock_key() {
    static vault::SecretBytes key = [] {
        vault::SecretBytes bytes(vault::key_bytes);
        for (std::size_t i = 0; i < vault::key_bytes; ++i) {
            bytes.data()[i] = static_cast<std::uint8_t>(i * 7 + 1);
        }
        return bytes;
    }();
    return key;
}

std::string address(std::size_t i) {
    std::string text =
        "user" + std::to_string(i % 400) + "@Example" + std::to_string(i % 17) + ".com";
    if (i % 3 == 0) {
        for (char& c : text) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
    }
    return (i % 5 == 0 ? "  " : "") + text + (i % 7 == 0 ? " " : "");
}

vault::Item make_item(std::size_t i) {
    vault::Item item;
    item.id = vault::new_item_id();
    item.title = vault::SecretString("Item " + std::to_string(i));
    item.created_at = 1700000000000 + static_cast<std::int64_t>(i);
    item.updated_at = item.created_at;
    for (std::size_t t = 0; t < 3; ++t) {
        item.tags.emplace_back("tag" + std::to_string((i * 3 + t) % 200));
    }
    if (i < login_count) {
        vault::Login login;
        login.username = vault::SecretString(address(i));
        login.password = vault::SecretString("pw-" + std::to_string(i));
        login.urls.emplace_back("https://site" + std::to_string(i) + ".example");
        item.content = std::move(login);
    } else if (i % 4 == 0) {
        vault::Identity identity;
        identity.first_name = vault::SecretString("Ana");
        identity.email = vault::SecretString(address(i));
        item.content = std::move(identity);
    } else if (i % 4 == 1) {
        vault::CreditCard card;
        card.number = vault::SecretString("4111111111111111");
        item.content = std::move(card);
    } else {
        item.content = vault::SecureNote{};
        item.notes = vault::SecretString("note " + std::to_string(i));
    }
    return item;
}

// The login that `OpenStored` opens.
vault::Item full_login() {
    vault::Item item = make_item(0);
    vault::Login& login = *item.content.login();
    login.urls = {vault::SecretString("https://a.example"),
                  vault::SecretString("https://b.example"),
                  vault::SecretString("https://c.example")};
    for (int p = 0; p < 2; ++p) {
        vault::Passkey passkey;
        passkey.rp_id = vault::SecretString("a.example");
        passkey.user_name = vault::SecretString("me" + std::to_string(p));
        login.passkeys.push_back(passkey);
    }
    for (int f = 0; f < 5; ++f) {
        vault::CustomField field;
        field.label = vault::SecretString("label " + std::to_string(f));
        field.value = vault::SecretString("value " + std::to_string(f));
        item.fields.push_back(std::move(field));
    }
    return item;
}

struct Stock {
    std::filesystem::path path;
    vault::ItemId opened;
    // Kept to the end of the program: the application it needs goes first.
    command::CommandWindowView* window = nullptr;
};

Stock& stock() {
    static Stock made = [] {
        Stock stock;
        stock.path = std::filesystem::current_path() / "form_open_bench_data" / "vault.sqlite";
        vault::VaultStore store =
            bench::fresh_vault(stock.path, vault::KeyView(unlock_key().data(), vault::key_bytes));
        {
            auto transaction = must(store.transaction(), "transaction");
            const vault::Item login = full_login();
            stock.opened = login.id;
            check(vault::save_item(store, login), "save_item");
            for (std::size_t i = 1; i < item_count; ++i) {
                check(vault::save_item(store, make_item(i)), "save_item");
            }
            check(transaction.commit(), "commit");
        }
        install_session(*context);
        command::install_page_request(*context);
        context->globals().set(window::AnimationSetting{[] { return false; }});
        open_session(*context, std::move(store));
        stock.window = command::CommandWindow::open(*context, nullptr);
        // The store's cache is warmed by one listing.
        auto guard = must(context->globals().find<Session>()->vault->lock(), "lock");
        benchmark::DoNotOptimize(
            must(vault::list_items(guard.store(), vault::ItemFilter::Live), "list_items"));
        return stock;
    }();
    return made;
}

std::shared_ptr<sync::SharedVault> vault_of() {
    return context->globals().find<Session>()->vault;
}

void BM_OpenStored(benchmark::State& state) {
    Stock& s = stock();
    benchmark::DoNotOptimize(command::form::form_suggestions(*context));
    bench::time_in_turns(
        state, "open_stored",
        [&] {
            auto form = command::form::open_item_form_for_item(*context, s.opened, false);
            benchmark::DoNotOptimize(
                command::form::show_item_form(*s.window, *context, *std::move(form)));
        },
        "read_item",
        [&] {
            auto guard = must(vault_of()->lock(), "lock");
            benchmark::DoNotOptimize(must(vault::read_item(guard.store(), s.opened), "read"));
        });
    remove_child_view(s.window->record(), command::ChildViewKind::ItemForm);
}
BENCHMARK(BM_OpenStored)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_SuggestionsFirstOpen(benchmark::State& state) {
    stock();
    bench::time_in_turns(
        state, "make",
        [&] {
            command::form::form_suggestion_cache(*context).clear();
            benchmark::DoNotOptimize(
                command::form::ItemForm::make(vault::ContentKind::Login, false, *context));
        },
        "list_and_lower",
        [&] {
            auto guard = must(vault_of()->lock(), "lock");
            auto items = must(vault::list_items(guard.store(), vault::ItemFilter::Live), "list");
            for (const vault::SharedItem& item : items) {
                for (const auto& tag : item->tags) {
                    benchmark::DoNotOptimize(vault::to_lower_case(tag.view()));
                }
                if (const vault::Login* login = item->content.login()) {
                    benchmark::DoNotOptimize(vault::to_lower_case(login->username.view()));
                }
            }
        });
}
BENCHMARK(BM_SuggestionsFirstOpen)->UseManualTime()->Unit(benchmark::kMillisecond);

vault::Draft new_login_draft() {
    return vault::Draft::new_for_page(vault::ContentKind::Login, nullptr,
                                      command::form::draft_locale());
}

// What opening the form of `draft` costs the window.
void open_new_from(const vault::Draft& draft) {
    benchmark::DoNotOptimize(command::form::ItemForm::new_from(draft, false, *context));
}

void BM_OpenWarm(benchmark::State& state) {
    stock();
    benchmark::DoNotOptimize(command::form::form_suggestions(*context));
    const vault::Draft draft = new_login_draft();
    bench::time_in_turns(
        state, "new_from", [&] { open_new_from(draft); }, "list_items",
        [&] {
            auto guard = must(vault_of()->lock(), "lock");
            benchmark::DoNotOptimize(
                must(vault::list_items(guard.store(), vault::ItemFilter::Live), "list"));
        });
}
BENCHMARK(BM_OpenWarm)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_OpenWarmBuild(benchmark::State& state) {
    stock();
    const std::shared_ptr<const command::form::FormSuggestions> suggestions =
        command::form::form_suggestions(*context);
    if (suggestions == nullptr) {
        state.SkipWithError("no suggestions");
        return;
    }
    std::vector<command::form::SpaceChoice> spaces;
    {
        auto guard = must(vault_of()->lock(), "lock");
        if (const auto kept =
                command::form::form_suggestion_cache(*context).spaces(*vault_of(), guard.store())) {
            spaces = *kept;
        }
    }
    const vault::Draft draft = new_login_draft();
    bench::time_in_turns(
        state, "new_from", [&] { open_new_from(draft); }, "build_in_hand",
        [&] {
            command::form::ItemForm form =
                command::form::ItemForm::make(draft.kind, false, suggestions);
            form.spaces = spaces;
            form.build_fields(draft);
            form.focus_first_field();
            benchmark::DoNotOptimize(form);
        });
}
BENCHMARK(BM_OpenWarmBuild)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_CurrentDraft(benchmark::State& state) {
    vault::Draft draft =
        vault::Draft::make(vault::ContentKind::Identity, command::form::draft_locale());
    for (int id = 10; id <= 25; ++id) {
        draft.set(static_cast<vault::FieldId>(id), "value of field " + std::to_string(id));
    }
    for (int f = 0; f < 3; ++f) {
        draft.fields.push_back({vault::SecretString("name " + std::to_string(f)),
                                vault::SecretString("value " + std::to_string(f)), false});
    }
    for (int t = 0; t < 5; ++t) {
        draft.tags.emplace_back("tag" + std::to_string(t));
    }
    command::form::ItemForm form =
        command::form::ItemForm::make(vault::ContentKind::Identity, false, nullptr);
    form.build_fields(draft);
    bench::time_in_turns(
        state, "current_draft",
        [&] {
            benchmark::DoNotOptimize(form.current_draft());
            benchmark::DoNotOptimize(form.has_unsaved_changes());
        },
        "copy_and_compare",
        [&] {
            const vault::Draft copy = draft;
            benchmark::DoNotOptimize(copy == form.baseline);
        });
}
BENCHMARK(BM_CurrentDraft)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::run_offscreen_benchmarks(argc, argv, context);
}
