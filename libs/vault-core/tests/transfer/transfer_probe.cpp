// transfer_probe --json FILE | --csv FILE | --zip FILE | --backup FILE
//
// Reads FILE with the JSON export, the CSV or the zipped export reader, or opens it as an encrypted
// backup with the password read from standard input (one line, its line feed dropped), and prints
// one block per item (its kind and title, then the kind of each custom field, the number of sites,
// whether it has a one-time code and the sign count of each passkey: never a password or a field's
// value), then the counts and the format. A failed read prints "<kind> (<translation key>):
// <English text>" and exits 1.

#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

#include "vault/base/secret.h"
#include "vault/transfer/backup_file.h"
#include "vault/transfer/csv_import.h"
#include "vault/transfer/json_export.h"
#include "vault/transfer/zipped_export.h"

namespace {

using namespace vorlamen::vault;

std::string_view error_name(ImportError error) {
    switch (error) {
        case ImportError::Unrecognized:
            return "Unrecognized";
        case ImportError::Encrypted:
            return "Encrypted";
        case ImportError::Invalid:
            return "Invalid";
        case ImportError::TooLarge:
            return "TooLarge";
        case ImportError::Backup:
            return "Backup";
        case ImportError::WrongPassword:
            return "WrongPassword";
        case ImportError::NewerVersion:
            return "NewerVersion";
        case ImportError::Unreadable:
            break;
    }
    return "Unreadable";
}

void print(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
}

void print_item(const Item& item) {
    print(content_kind_name(item.content.kind()));
    print(" \"");
    print(item.title.view());
    print("\"\n");
    for (const SecretString& tag : item.tags) {
        print("  tag \"");
        print(tag.view());
        print("\"\n");
    }
    for (const CustomField& field : item.fields) {
        print("  field \"");
        print(field.label.view());
        print("\" ");
        print(field_kind_name(field.kind));
        print("\n");
    }
    if (const Login* login = item.content.login()) {
        std::printf("  sites %zu\n", login->urls.size());
        if (login->totp) {
            print("  one-time code\n");
        }
        for (const SignIn& sign_in : login->sign_ins) {
            print("  sign-in ");
            print(sign_in.provider.view());
            print(" \"");
            print(sign_in.account.view());
            print("\"\n");
        }
        for (const Passkey& passkey : login->passkeys) {
            std::printf("  passkey sign_count %u\n", passkey.sign_count);
        }
    }
}

// The file, or nothing when it cannot be read or is above the import limit.
std::expected<SecretString, ImportError> read_file(const char* path) {
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) {
        return std::unexpected(ImportError::Unreadable);
    }
    const std::streamoff size = file.tellg();
    if (size < 0) {
        return std::unexpected(ImportError::Unreadable);
    }
    if (static_cast<std::uint64_t>(size) > max_import_bytes) {
        return std::unexpected(ImportError::TooLarge);
    }
    SecretString bytes;
    bytes.resize(static_cast<std::size_t>(size));
    file.seekg(0);
    if (!file.read(bytes.data(), size)) {
        return std::unexpected(ImportError::Unreadable);
    }
    return bytes;
}

int fail(ImportError error) {
    print(error_name(error));
    print(" (");
    print(import_error_key(error));
    print("): ");
    print(describe(error));
    print("\n");
    return 1;
}

// The password line from standard input, wiped when dropped.
SecretString read_password() {
    SecretString password;
    for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar()) {
        password.push_back(static_cast<char>(c));
    }
    return password;
}

int open_backup(std::string_view bytes) {
    const SecretString password = read_password();
    const auto contents = decode_backup(bytes, password.view());
    if (!contents) {
        return fail(contents.error());
    }
    for (const Item& item : contents->items) {
        print_item(item);
    }
    std::printf("exported_at %lld\n", static_cast<long long>(contents->exported_at));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view mode = argc == 3 ? argv[1] : "";
    if (mode != "--json" && mode != "--csv" && mode != "--zip" && mode != "--backup") {
        std::fputs("usage: transfer_probe --json FILE | --csv FILE | --zip FILE | --backup FILE\n",
                   stderr);
        return 2;
    }
    const auto bytes = read_file(argv[2]);
    if (!bytes) {
        return fail(bytes.error());
    }
    if (mode == "--backup") {
        return open_backup(bytes->view());
    }
    const auto result = mode == "--json"  ? import_exported_json(bytes->view())
                        : mode == "--zip" ? read_zipped_export(bytes->view())
                                          : import_generic_csv(bytes->view());
    if (!result) {
        return fail(result.error());
    }
    for (const Item& item : result->items) {
        print_item(item);
    }
    std::printf("archived %llu\n", static_cast<unsigned long long>(result->archived));
    std::printf("skipped_rows %llu\n", static_cast<unsigned long long>(result->skipped_rows));
    std::printf("attachments %llu\n", static_cast<unsigned long long>(result->attachments));
    std::printf("unsupported_passkeys %llu\n",
                static_cast<unsigned long long>(result->unsupported_passkeys));
    print("format ");
    print(import_format_name(result->format));
    print("\n");
    return 0;
}
