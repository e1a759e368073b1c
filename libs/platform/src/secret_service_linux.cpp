#include "platform/secret_service.h"

// The item-path calls (search one collection, read one item) are in libsecret's path API.
#define SECRET_API_SUBJECT_TO_CHANGE
#include <libsecret/secret.h>

#include <algorithm>
#include <array>
#include <mutex>
#include <string>

namespace vorlamen::platform {
namespace {

const SecretSchema* key_schema() {
    static const SecretSchema schema = {"com.dunmorvel.vorlamen.DeviceKey",
                                        SECRET_SCHEMA_NONE,
                                        {
                                            {"application", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                            {"key-id", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                            {"folder", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                        },
                                        0,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr};
    return &schema;
}

struct ErrorHolder {
    GError* error = nullptr;
    ErrorHolder() = default;
    ErrorHolder(const ErrorHolder&) = delete;
    ErrorHolder& operator=(const ErrorHolder&) = delete;
    ~ErrorHolder() {
        if (error != nullptr) {
            g_error_free(error);
        }
    }
};

template <class T>
struct ObjectHolder {
    T* object = nullptr;
    ObjectHolder() = default;
    ObjectHolder(const ObjectHolder&) = delete;
    ObjectHolder& operator=(const ObjectHolder&) = delete;
    ~ObjectHolder() {
        if (object != nullptr) {
            g_object_unref(object);
        }
    }
};

struct VariantHolder {
    GVariant* value;
    explicit VariantHolder(GVariant* taken) : value(taken) {}
    VariantHolder(const VariantHolder&) = delete;
    VariantHolder& operator=(const VariantHolder&) = delete;
    ~VariantHolder() {
        if (value != nullptr) {
            g_variant_unref(value);
        }
    }
};

struct AttributesHolder {
    GHashTable* table;
    explicit AttributesHolder(const std::string& key_id)
        : table(secret_attributes_build(key_schema(), "application",
                                        std::string(secret_service_application).c_str(), "key-id",
                                        key_id.c_str(), nullptr)) {}
    explicit AttributesHolder(GHashTable* taken) : table(taken) {}
    AttributesHolder(const AttributesHolder&) = delete;
    AttributesHolder& operator=(const AttributesHolder&) = delete;
    ~AttributesHolder() {
        if (table != nullptr) {
            g_hash_table_unref(table);
        }
    }
};

class LibsecretService final : public SecretService {
  public:
    std::expected<void, SecretServiceError> store(
        std::string_view key_id, std::span<const std::uint8_t, secret_service_key_bytes> key,
        std::string_view scope) override {
        return with_key(
            key_id,
            [&](::SecretService* service, GHashTable* attributes, const std::string& id) -> Result {
                if (!scope.empty()) {
                    g_hash_table_replace(
                        attributes, g_strdup(std::string(secret_service_scope_attribute).c_str()),
                        g_strndup(scope.data(), scope.size()));
                }
                SecretValue* value =
                    secret_value_new(reinterpret_cast<const gchar*>(key.data()),
                                     static_cast<gssize>(key.size()), "application/octet-stream");
                ErrorHolder error;
                const std::string label = "Vorlamen device key " + id;
                const gboolean stored = secret_service_store_sync(
                    service, key_schema(), attributes, SECRET_COLLECTION_DEFAULT, label.c_str(),
                    value, nullptr, &error.error);
                secret_value_unref(value);
                if (!stored) {
                    return std::unexpected(SecretServiceError::Failed);
                }
                return {};
            });
    }

    // Two round trips when the key is there: the default collection's search, through its alias,
    // and the read of the item found. The collection's lock is asked only when that gives nothing,
    // to tell a locked collection from a missing key; reading a locked item never prompts.
    std::expected<void, SecretServiceError> lookup(
        std::string_view key_id, std::span<std::uint8_t, secret_service_key_bytes> out) override {
        std::fill(out.begin(), out.end(), std::uint8_t{0});
        if (!is_secret_service_key_id(key_id)) {
            return std::unexpected(SecretServiceError::Failed);
        }
        const std::lock_guard lock(mutex_);
        ObjectHolder<::SecretService> service;
        ErrorHolder error;
        service.object = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error.error);
        if (service.object == nullptr) {
            return std::unexpected(SecretServiceError::Unavailable);
        }
        const std::string id(key_id);
        auto found = search_default(service.object, id);
        if (!found) {
            return std::unexpected(found.error());
        }
        if (found->empty()) {
            return check_default_open(service.object, SecretServiceError::NotFound);
        }
        ErrorHolder read_error;
        SecretValue* value = secret_service_get_secret_for_dbus_path_sync(
            service.object, found->c_str(), nullptr, &read_error.error);
        if (value == nullptr) {
            return check_default_open(service.object, read_error.error == nullptr
                                                          ? SecretServiceError::NotFound
                                                          : SecretServiceError::Failed);
        }
        gsize length = 0;
        const gchar* bytes = secret_value_get(value, &length);
        const bool fits = bytes != nullptr && length == out.size();
        if (fits) {
            std::copy_n(reinterpret_cast<const std::uint8_t*>(bytes), out.size(), out.begin());
        }
        // libsecret keeps secrets in its own wiping allocator; releasing the value wipes them.
        secret_value_unref(value);
        if (!fits) {
            return std::unexpected(SecretServiceError::NotFound);
        }
        return {};
    }

    std::expected<void, SecretServiceError> clear(std::string_view key_id) override {
        return with_key(
            key_id,
            [&](::SecretService* service, GHashTable* attributes, const std::string&) -> Result {
                ErrorHolder error;
                // False without an error means nothing matched, which is what clearing wants.
                if (!secret_service_clear_sync(service, key_schema(), attributes, nullptr,
                                               &error.error) &&
                    error.error != nullptr) {
                    return std::unexpected(SecretServiceError::Failed);
                }
                return {};
            });
    }

    std::expected<std::vector<std::string>, SecretServiceError> scoped_key_ids(
        std::string_view scope) override {
        std::vector<std::string> ids;
        if (scope.empty()) {
            return ids;
        }
        const std::lock_guard lock(mutex_);
        ObjectHolder<::SecretService> service;
        if (auto ready = open_default(service); !ready) {
            return std::unexpected(ready.error());
        }
        const AttributesHolder attributes(secret_attributes_build(
            key_schema(), "application", std::string(secret_service_application).c_str(), "folder",
            std::string(scope).c_str(), nullptr));
        if (attributes.table == nullptr) {
            return std::unexpected(SecretServiceError::Failed);
        }
        ErrorHolder error;
        // Without SECRET_SEARCH_UNLOCK nothing prompts; locked items still give their attributes.
        GList* items = secret_service_search_sync(service.object, key_schema(), attributes.table,
                                                  SECRET_SEARCH_ALL, nullptr, &error.error);
        if (error.error != nullptr) {
            g_list_free_full(items, g_object_unref);
            return std::unexpected(SecretServiceError::Failed);
        }
        for (GList* at = items; at != nullptr; at = at->next) {
            GHashTable* found = secret_item_get_attributes(SECRET_ITEM(at->data));
            const auto* id = static_cast<const gchar*>(g_hash_table_lookup(found, "key-id"));
            if (id != nullptr && is_secret_service_key_id(id)) {
                ids.emplace_back(id);
            }
            g_hash_table_unref(found);
        }
        g_list_free_full(items, g_object_unref);
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        return ids;
    }

  private:
    using Result = std::expected<void, SecretServiceError>;

    // Runs `work` with the service and the attributes of `key_id` once the id is ours and the
    // default collection is open; one call at a time.
    template <class Work>
    Result with_key(std::string_view key_id, Work&& work) {
        if (!is_secret_service_key_id(key_id)) {
            return std::unexpected(SecretServiceError::Failed);
        }
        const std::lock_guard lock(mutex_);
        ObjectHolder<::SecretService> service;
        if (auto ready = open_default(service); !ready) {
            return ready;
        }
        const std::string id(key_id);
        AttributesHolder attributes(id);
        if (attributes.table == nullptr) {
            return std::unexpected(SecretServiceError::Failed);
        }
        return work(service.object, attributes.table, id);
    }

    // The path of the first item of the default collection holding the key of `id` (the
    // attributes a store gives it, the schema's name among them), or an empty path. No default
    // collection, or no service, is Unavailable.
    static std::expected<std::string, SecretServiceError> search_default(::SecretService* service,
                                                                         const std::string& id) {
        GVariantBuilder attributes;
        g_variant_builder_init(&attributes, G_VARIANT_TYPE("a{ss}"));
        g_variant_builder_add(&attributes, "{ss}", "application",
                              std::string(secret_service_application).c_str());
        g_variant_builder_add(&attributes, "{ss}", "key-id", id.c_str());
        g_variant_builder_add(&attributes, "{ss}", "xdg:schema", key_schema()->name);
        const VariantHolder reply =
            call_default(service, "org.freedesktop.Secret.Collection", "SearchItems",
                         g_variant_new("(a{ss})", &attributes), G_VARIANT_TYPE("(ao)"));
        if (reply.value == nullptr) {
            return std::unexpected(SecretServiceError::Unavailable);
        }
        GVariant* paths_value = nullptr;
        g_variant_get(reply.value, "(@ao)", &paths_value);
        const VariantHolder paths(paths_value);
        std::string first;
        if (g_variant_n_children(paths.value) > 0) {
            const gchar* path = nullptr;
            g_variant_get_child(paths.value, 0, "&o", &path);
            first = path;
        }
        return first;
    }

    // One call on the default collection's alias object, on the service's own connection; a
    // null value when it fails (no default collection, no service).
    static VariantHolder call_default(::SecretService* service, const char* interface,
                                      const char* method, GVariant* parameters,
                                      const GVariantType* reply_type) {
        auto* proxy = G_DBUS_PROXY(service);
        ErrorHolder error;
        return VariantHolder(g_dbus_connection_call_sync(
            g_dbus_proxy_get_connection(proxy), g_dbus_proxy_get_name(proxy),
            "/org/freedesktop/secrets/aliases/" SECRET_COLLECTION_DEFAULT, interface, method,
            parameters, reply_type, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error.error));
    }

    // `otherwise` when the default collection is there and open; Unavailable when it is locked or
    // cannot be asked.
    static Result check_default_open(::SecretService* service, SecretServiceError otherwise) {
        if (auto open = default_open(service); !open) {
            return open;
        }
        return std::unexpected(otherwise);
    }

    // The service, and its default collection present and unlocked, without prompting. The
    // collection's "Locked" property is read on the service's connection through the alias's own
    // object path, which the service keeps for every alias: one round trip, where a collection
    // proxy would cost several on every call. No default collection answers with an error.
    static std::expected<void, SecretServiceError> open_default(
        ObjectHolder<::SecretService>& service) {
        ErrorHolder error;
        service.object = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error.error);
        if (service.object == nullptr) {
            return std::unexpected(SecretServiceError::Unavailable);
        }
        return default_open(service.object);
    }

    static Result default_open(::SecretService* service) {
        const VariantHolder locked =
            call_default(service, "org.freedesktop.DBus.Properties", "Get",
                         g_variant_new("(ss)", "org.freedesktop.Secret.Collection", "Locked"),
                         G_VARIANT_TYPE("(v)"));
        if (locked.value == nullptr) {
            return std::unexpected(SecretServiceError::Unavailable);
        }
        GVariant* boxed = nullptr;
        g_variant_get(locked.value, "(v)", &boxed);
        const VariantHolder flag(boxed);
        if (flag.value == nullptr || !g_variant_is_of_type(flag.value, G_VARIANT_TYPE_BOOLEAN) ||
            g_variant_get_boolean(flag.value)) {
            return std::unexpected(SecretServiceError::Unavailable);
        }
        return {};
    }

    std::mutex mutex_;
};

}  // namespace

bool is_secret_service_key_id(std::string_view key_id) noexcept {
    if (key_id.size() != secret_service_key_id_chars) {
        return false;
    }
    for (const char c : key_id) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

bool secret_service_answers(SecretService& service) {
    // An id no key of ours takes: ids are random 128-bit values.
    constexpr std::string_view probe = "00000000000000000000000000000000";
    std::array<std::uint8_t, secret_service_key_bytes> out{};
    const auto found = service.lookup(probe, out);
    return found || found.error() != SecretServiceError::Unavailable;
}

SecretService& desktop_secret_service() noexcept {
    static LibsecretService service;
    return service;
}

}  // namespace vorlamen::platform
