// The item form's frame and rows, each timed in turns beside its baseline:
// - RenderKeystroke: after one character typed into the title of a login with 3 websites, 5
//   custom fields and 5 tags, `ItemForm::render` (draft, placeholder, site step, save state,
//   body), beside `current_draft` plus `Draft::automatic_title` plus `Draft::is_blank` (target:
//   at most 1.5x);
// - RefreshKeystroke: offscreen, the view's refresh after that keystroke, beside building the
//   view for the same form (target: at most 0.05x);
// - TagSuggestions10k: `tag_suggestions` for a two-letter query matching none of 10,000 distinct
//   vault hashtags, beside a `std::string_view::find` of the lowered query over the same tags
//   lowered beforehand (target: at most 2x);
// - SiteDisplayName10k: 10,000 sites (www subdomains, two-label suffixes, github.io, IPs, xn--
//   labels) with blank names, beside `parse_url` plus `registrable_domain` (target: at most 1.3x).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "base/actions/bindings.h"
#include "bench_offscreen.h"
#include "command/form/form_frame.h"
#include "command/form/item_form.h"
#include "command/form/item_form_view.h"
#include "command/form/model/tag_choices.h"
#include "icons/site_display_name.h"
#include "paired_timing.h"
#include "vault/base/unicode.h"
#include "vault/web/site_match.h"
#include "vault/web/url.h"

namespace {

using namespace vorlamen;

framework::AppContext* context = nullptr;

// A login with 3 websites, 5 custom fields and 5 tags, one character typed into its title.
command::form::ItemForm typed_login() {
    vault::Draft draft =
        vault::Draft::make(vault::ContentKind::Login, command::form::draft_locale());
    draft.urls = {vault::SecretString("https://a.example"),
                  vault::SecretString("https://b.example"),
                  vault::SecretString("https://c.example")};
    draft.set(vault::FieldId::Username, "ana@example.com");
    draft.set(vault::FieldId::Password, "correct horse battery");
    for (int f = 0; f < 5; ++f) {
        draft.fields.push_back({vault::SecretString("label " + std::to_string(f)),
                                vault::SecretString("value " + std::to_string(f)), false});
        draft.tags.emplace_back("tag" + std::to_string(f));
    }
    command::form::ItemForm form =
        command::form::ItemForm::make(vault::ContentKind::Login, false, nullptr);
    form.build_fields(draft);
    (void)form.render(std::nullopt);
    form.title_input.text = vault::SecretString("B");
    return form;
}

void BM_RenderKeystroke(benchmark::State& state) {
    command::form::ItemForm form = typed_login();
    bench::time_in_turns(
        state, "render", [&] { benchmark::DoNotOptimize(form.render(std::nullopt)); },
        "draft_title_blank",
        [&] {
            const vault::Draft draft = form.current_draft();
            benchmark::DoNotOptimize(draft.automatic_title());
            benchmark::DoNotOptimize(draft.is_blank());
        });
}
BENCHMARK(BM_RenderKeystroke)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_RefreshKeystroke(benchmark::State& state) {
    static const bool keys = [] {
        (void)context->keymap().install(default_key_bindings());
        return true;
    }();
    benchmark::DoNotOptimize(keys);
    auto view = std::make_unique<command::form::ItemFormView>(*context, typed_login());
    view->resize(800, 540);
    view->show();
    bool flip = false;
    bench::time_in_turns(
        state, "refresh",
        [&] {
            flip = !flip;
            view->form().title_input.text = vault::SecretString(flip ? "Ba" : "B");
            view->render();
        },
        "build",
        [&] {
            auto built = std::make_unique<command::form::ItemFormView>(*context, typed_login());
            benchmark::DoNotOptimize(built.get());
        });
}
BENCHMARK(BM_RefreshKeystroke)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_TagSuggestions10k(benchmark::State& state) {
    std::vector<vault::SecretString> tags;
    std::vector<vault::SecretString> lower;
    for (int i = 0; i < 10000; ++i) {
        tags.emplace_back("Hashtag" + std::to_string(i));
        lower.push_back(vault::to_lower_case(tags.back().view()));
    }
    const std::vector<vault::SecretString> item_tags = {vault::SecretString("Hashtag1")};
    bench::time_in_turns(
        state, "tag_suggestions",
        [&] {
            benchmark::DoNotOptimize(command::form::tag_suggestions(tags, lower, item_tags, "Qz"));
        },
        "find",
        [&] {
            const vault::SecretString needle = vault::to_lower_case("Qz");
            std::size_t found = 0;
            for (const vault::SecretString& tag : lower) {
                found += tag.view().find(needle.view()) != std::string_view::npos;
            }
            benchmark::DoNotOptimize(found);
        });
}
BENCHMARK(BM_TagSuggestions10k)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_SiteDisplayName10k(benchmark::State& state) {
    std::vector<vault::SiteIcon> icons;
    for (int i = 0; i < 10000; ++i) {
        vault::SiteIcon icon;
        switch (i % 5) {
            case 0:
                icon.site = "www.site" + std::to_string(i) + ".com";
                break;
            case 1:
                icon.site = "shop" + std::to_string(i) + ".co.uk";
                break;
            case 2:
                icon.site = "user" + std::to_string(i) + ".github.io";
                break;
            case 3:
                icon.site = "10.0." + std::to_string(i % 250) + "." + std::to_string(i % 199);
                break;
            default:
                icon.site = "xn--bcher-kva" + std::to_string(i % 3) + ".de";
                break;
        }
        icon.name = "  ";
        icons.push_back(std::move(icon));
    }
    bench::time_in_turns(
        state, "site_display_name",
        [&] {
            for (const vault::SiteIcon& icon : icons) {
                benchmark::DoNotOptimize(command::form::site_display_name(icon));
            }
        },
        "parse_and_domain",
        [&] {
            for (const vault::SiteIcon& icon : icons) {
                auto url = vault::parse_url("https://" + icon.site + "/");
                if (url && url->host && url->host->kind == vault::HostKind::Domain) {
                    benchmark::DoNotOptimize(vault::registrable_domain(url->host->name));
                }
            }
        });
}
BENCHMARK(BM_SiteDisplayName10k)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::run_offscreen_benchmarks(argc, argv, context);
}
