// What the command window showed of an item is gone from the process once the vault locks: the
// whole memory of the process, live and freed, holds no copy of a note, a password, a custom
// field, a user name or a one-time-code secret, in UTF-8 or UTF-16, after the details showed
// and revealed them and the forms held them in their line edits and text documents. The process
// wipes freed memory as the program does.

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../stand_in_lock.h"
#include "command/details/details_page.h"
#include "command/details/details_view.h"
#include "command/form/openers.h"
#include "form_test_items.h"
#include "form_window_fixture.h"
#include "platform/freed_memory.h"
#include "platform/random_bytes.h"
#include "session/session.h"
#include "vault/totp/totp.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace vorlamen::command::form::testing {
namespace {

constexpr std::size_t canary_chars = 24;

// A text only this test made: the one place it is kept, in both forms the scan looks for.
struct Canary {
    const char* name;
    std::array<char, canary_chars> utf8;
    std::array<char16_t, canary_chars> utf16;
};

enum Shown : std::size_t {
    NoteStart,
    NoteEnd,
    Password,
    Field,
    UserName,
    CodeSecret,
    Typed,
    Count
};

// Outside the heap, so that the scan can pass over it; upper-case letters suit every field,
// the code's base32 secret among them.
Canary canaries[Shown::Count] = {
    {"the note's first line", {}, {}}, {"the note's last line", {}, {}},
    {"the password", {}, {}},          {"a concealed field", {}, {}},
    {"the user name", {}, {}},         {"the code's secret", {}, {}},
    {"a typed password", {}, {}}};

void draw_canaries() {
    for (Canary& canary : canaries) {
        std::array<std::uint8_t, canary_chars> random{};
        ASSERT_TRUE(platform::random_bytes(random));
        for (std::size_t i = 0; i < canary_chars; ++i) {
            canary.utf8[i] = static_cast<char>('A' + random[i] % 26);
            canary.utf16[i] = static_cast<char16_t>(canary.utf8[i]);
        }
    }
}

std::string_view text_of(Shown shown) {
    return {canaries[shown].utf8.data(), canary_chars};
}

vault::SecretString secret_of(Shown shown) {
    return vault::SecretString(text_of(shown));
}

struct Found {
    std::string canary;
    std::string form;
    std::uintptr_t address = 0;
    std::string region;
};

// Every readable mapping of the process, read through /proc/self/mem into a buffer mapped for
// the scan alone, searched for each canary. Mappings over 64 GiB are a sanitizer's shadow,
// never a heap.
std::vector<Found> scan_process() {
    std::vector<Found> found;
    constexpr std::size_t chunk = 1 << 20;
    constexpr std::size_t overlap = canary_chars * 2;
    void* mapped = ::mmap(nullptr, chunk + overlap, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
        ADD_FAILURE() << "no scan buffer";
        return found;
    }
    auto* buffer = static_cast<unsigned char*>(mapped);
    const auto skip_begin = reinterpret_cast<std::uintptr_t>(&canaries[0]);
    const auto skip_end = reinterpret_cast<std::uintptr_t>(&canaries[Shown::Count]);
    const auto buffer_begin = reinterpret_cast<std::uintptr_t>(buffer);
    const auto buffer_end = buffer_begin + chunk + overlap;

    const int mem = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
    std::ifstream maps("/proc/self/maps");
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(maps, line)) {
        lines.push_back(line);
    }
    for (const std::string& entry : lines) {
        std::istringstream fields(entry);
        std::string range, perms, offset, device, inode, path;
        fields >> range >> perms >> offset >> device >> inode;
        std::getline(fields >> std::ws, path);
        const std::size_t dash = range.find('-');
        const std::uintptr_t begin = std::stoull(range.substr(0, dash), nullptr, 16);
        const std::uintptr_t end = std::stoull(range.substr(dash + 1), nullptr, 16);
        if (perms[0] != 'r' || end - begin > (std::uintptr_t{64} << 30) || path == "[vvar]" ||
            path == "[vsyscall]" || begin == buffer_begin) {
            continue;
        }
        for (std::uintptr_t at = begin; at < end; at += chunk) {
            const std::size_t want = std::min<std::uintptr_t>(chunk + overlap, end - at);
            const ssize_t got = ::pread(mem, buffer, want, static_cast<off_t>(at));
            if (got <= 0) {
                continue;
            }
            for (const Canary& canary : canaries) {
                const std::pair<const void*, std::size_t> forms[] = {
                    {canary.utf8.data(), canary_chars},
                    {canary.utf16.data(), canary_chars * sizeof(char16_t)}};
                for (std::size_t f = 0; f < 2; ++f) {
                    const auto* hay = buffer;
                    std::size_t left = static_cast<std::size_t>(got);
                    while (const void* hit = ::memmem(hay, left, forms[f].first, forms[f].second)) {
                        const std::size_t into = static_cast<const unsigned char*>(hit) - buffer;
                        const std::uintptr_t address = at + into;
                        if (into < chunk && (address < skip_begin || address >= skip_end) &&
                            (address < buffer_begin || address >= buffer_end)) {
                            found.push_back({canary.name, f == 0 ? "UTF-8" : "UTF-16", address,
                                             path.empty() ? "anonymous" : path});
                        }
                        const std::size_t next = into + 1;
                        hay = buffer + next;
                        left = static_cast<std::size_t>(got) - next;
                    }
                }
            }
        }
    }
    ::close(mem);
    ::munmap(mapped, chunk + overlap);
    return found;
}

class LockedMemoryTest : public FormWindowTest {
  protected:
    void SetUp() override {
        ASSERT_TRUE(platform::wipe_freed_memory());
        draw_canaries();
        FormWindowTest::SetUp();
    }

    // Paints the whole window, as the screen would.
    void draw() {
        settle();
        (void)view_->grab();
    }
    details::DetailsView* details_view() {
        auto* page = dynamic_cast<details::DetailsPage*>(shown_child_view(record()));
        return page != nullptr ? page->view() : nullptr;
    }
    // Every row of the shown details selected and its value revealed, then hidden again.
    void reveal_every_row() {
        details::DetailsView* view = details_view();
        ASSERT_NE(view, nullptr);
        for (std::size_t row = 0; row < view->rows().size(); ++row) {
            view->controller().select_row(row);
            view->render();
            draw();
            if (view->press(details::DetailsKey::ToggleReveal) == details::KeyAnswer::Handled) {
                view->render();
                draw();
                (void)view->press(details::DetailsKey::ToggleReveal);
            }
        }
    }
};

TEST_F(LockedMemoryTest, NothingShownOutlivesTheLock) {
    vault::ItemId note_id;
    vault::ItemId login_id;
    {
        vault::Item note = vault::testing::note_item("Diary");
        note.notes = secret_of(NoteStart);
        note.notes.append("\nand then, at last,\n");
        note.notes.append(text_of(NoteEnd));
        vault::Item login = testing::full_login("Bank", text_of(Password));
        login.content.login()->username = secret_of(UserName);
        vault::SecretString code_text = secret_of(CodeSecret);
        auto totp = vault::read_totp_text(code_text.view());
        ASSERT_TRUE(totp);
        login.content.login()->totp = *std::move(totp);
        login.fields.back().value = secret_of(Field);
        ASSERT_EQ(login.fields.back().kind, vault::FieldKind::Concealed);
        note_id = note.id;
        login_id = login.id;
        open_with({std::move(note), std::move(login)});
    }
    view_->reload_vault_view();
    draw();

    // The note's details, back to the list; its form, where a text document holds the note.
    ASSERT_TRUE(details::open_details_page(*view_, context_, note_id));
    draw();
    ASSERT_NE(details_view(), nullptr);
    (void)details_view()->press(details::DetailsKey::GoBack);
    draw();
    ASSERT_NE(open_item_form(*view_, context_, FormTarget{note_id}), nullptr);
    draw();
    ASSERT_NE(view_->findChild<QTextDocument*>(), nullptr);
    remove_child_view(record(), ChildViewKind::ItemForm);
    draw();

    // The login's details, every value revealed, then its form.
    ASSERT_TRUE(details::open_details_page(*view_, context_, login_id));
    draw();
    reveal_every_row();
    ItemFormView* form = open_item_form(*view_, context_, FormTarget{login_id});
    ASSERT_NE(form, nullptr);
    draw();
    // A new password typed key by key, then the form left unsaved.
    QWidget* password = form->input_widget(InputKey::field(vault::FieldId::Password));
    ASSERT_NE(password, nullptr);
    password->setFocus();
    for (const char typed : text_of(Typed)) {
        QTest::keyClick(password, typed);
    }
    ASSERT_NE(qobject_cast<QLineEdit*>(password), nullptr);
    EXPECT_TRUE(qobject_cast<QLineEdit*>(password)->text().contains(
        QLatin1StringView(text_of(Typed).data(), canary_chars)));
    draw();
    remove_child_view(record(), ChildViewKind::ItemForm);
    draw();

    lock_vault(context_);
    view_->set_lock_view(std::make_unique<command::testing::StandInLock>());
    draw();

    const std::vector<Found> found = scan_process();
    for (const Found& copy : found) {
        ADD_FAILURE() << copy.canary << " in " << copy.form << " at 0x" << std::hex << copy.address
                      << " (" << copy.region << ")";
#if defined(__SANITIZE_ADDRESS__)
        __asan_describe_address(reinterpret_cast<void*>(copy.address));
#endif
    }
    EXPECT_TRUE(found.empty());
}

}  // namespace
}  // namespace vorlamen::command::form::testing
