// The record as an editable object, on nlohmann's ordered_json: a replaced member keeps its
// place, a new one goes last, unknown members survive. The texts it holds came out of a
// decrypted record, so they are wiped before release, and text is parsed and written through
// our own SAX builder and output adapter so no copy is left behind unwiped where we can help it.

#include <sodium.h>

#include <new>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "vault/item_reader/json_events.h"
#include "vault/security/security_state.h"
#include "vault/store/item_rows.h"

namespace vorlamen::vault {

namespace {

using ordered_json = nlohmann::ordered_json;

void wipe_string(std::string& text) noexcept {
    sodium_memzero(text.data(), text.capacity());
    text.clear();
}

// A key of an object member is const; only a buffer of its own on the heap (not the small
// buffer inside the string object) is overwritten, which writes no const object.
void wipe_key(const std::string& key) noexcept {
    const char* data = key.data();
    const auto* self = reinterpret_cast<const char*>(&key);
    if (data < self || data >= self + sizeof(std::string)) {
        sodium_memzero(const_cast<char*>(data), key.capacity());
    }
}

// Overwrites every text in `value` and leaves it null. Iterative, so depth costs no stack.
void wipe(ordered_json& value) noexcept {
    std::vector<ordered_json*> pending{&value};
    while (!pending.empty()) {
        ordered_json* next = pending.back();
        pending.pop_back();
        if (next->is_string()) {
            wipe_string(next->get_ref<std::string&>());
        } else if (next->is_object()) {
            for (auto& member : next->get_ref<ordered_json::object_t&>()) {
                wipe_key(member.first);
                pending.push_back(&member.second);
            }
        } else if (next->is_array()) {
            for (auto& element : next->get_ref<ordered_json::array_t&>()) {
                pending.push_back(&element);
            }
        }
    }
    // Children were wiped above; releasing them now frees only zeros.
    value = nullptr;
}

// Builds the tree from the shared JSON event feed (with its nesting limit). Texts are moved out
// of the tokenizer's buffer, so they live only in the tree.
class TreeBuilder final : public JsonEventSink {
  public:
    TreeBuilder() = default;
    TreeBuilder(const TreeBuilder&) = delete;
    TreeBuilder& operator=(const TreeBuilder&) = delete;
    ~TreeBuilder() {
        wipe(root_);
        wipe_string(key_);
    }

    bool on_json_event(JsonEvent& event) override {
        switch (event.type) {
            case JsonEventType::Null:
                put(ordered_json(nullptr));
                break;
            case JsonEventType::Boolean:
                put(ordered_json(event.boolean));
                break;
            case JsonEventType::Unsigned:
                put(ordered_json(event.unsigned_value));
                break;
            case JsonEventType::Signed:
                put(ordered_json(event.signed_value));
                break;
            case JsonEventType::Float:
                put(ordered_json(event.float_value));
                break;
            case JsonEventType::String:
                put(ordered_json(std::move(*event.text)));
                break;
            case JsonEventType::Key:
                wipe_string(key_);
                key_ = std::move(*event.text);
                break;
            case JsonEventType::StartObject:
                stack_.push_back(put(ordered_json::object()));
                break;
            case JsonEventType::StartArray:
                stack_.push_back(put(ordered_json::array()));
                break;
            case JsonEventType::EndObject:
            case JsonEventType::EndArray:
                stack_.pop_back();
                break;
        }
        return true;
    }

    // The finished tree, taken out of the builder.
    ordered_json take() {
        ordered_json root = std::move(root_);
        root_ = nullptr;
        return root;
    }

  private:
    ordered_json* put(ordered_json value) {
        if (stack_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        ordered_json& top = *stack_.back();
        if (top.is_array()) {
            top.push_back(std::move(value));
            return &top.back();
        }
        auto& members = top.get_ref<ordered_json::object_t&>();
        auto found = members.find(key_);
        if (found != members.end()) {
            // A repeated key keeps its first place and takes the last value.
            wipe(found->second);
            found->second = std::move(value);
            wipe_string(key_);
            return &found->second;
        }
        // Searched above already: append without ordered_map's second search.
        members.emplace_back(std::move(key_), std::move(value));
        key_.clear();
        return &members.back().second;
    }

    ordered_json root_;
    // The open containers, innermost last; a parent is not touched while a child is open, so
    // the pointers stay valid.
    std::vector<ordered_json*> stack_;
    std::string key_;
};

// Appends the writer's output to a secret buffer, which wipes whatever its growth leaves.
class SecretOutput final : public nlohmann::detail::output_adapter_protocol<char> {
  public:
    explicit SecretOutput(SecretBytes& out) noexcept : out_(out) {}
    void write_character(char c) override { out_.push_back(static_cast<std::uint8_t>(c)); }
    void write_characters(const char* text, std::size_t length) override {
        out_.append(ByteView(reinterpret_cast<const std::uint8_t*>(text), length));
    }

  private:
    SecretBytes& out_;
};

using Serializer = nlohmann::detail::serializer<ordered_json>;

SecretBytes compact_text(const ordered_json& value) {
    SecretBytes out;
    // The writer keeps pieces of escaped strings in buffers inside itself; it lives in storage
    // of ours that is wiped once it is gone. Invalid UTF-8 cannot come from the parser, and the
    // replacing handler means the writer never throws for it.
    alignas(Serializer) unsigned char storage[sizeof(Serializer)];
    auto* writer = new (storage) Serializer(std::make_shared<SecretOutput>(out), ' ',
                                            nlohmann::detail::error_handler_t::replace);
    writer->dump(value, false, false, 0);
    writer->~Serializer();
    sodium_memzero(storage, sizeof storage);
    return out;
}

}  // namespace

struct SecurityJson::Impl {
    ordered_json value = ordered_json::object();

    Impl() = default;
    explicit Impl(ordered_json v) noexcept : value(std::move(v)) {}
    Impl(const Impl&) = default;
    ~Impl() { wipe(value); }
};

SecurityJson::SecurityJson() : impl_(std::make_unique<Impl>()) {}
SecurityJson::SecurityJson(std::unique_ptr<Impl> impl) noexcept : impl_(std::move(impl)) {}

SecurityJson SecurityJson::empty_array() {
    return SecurityJson(std::make_unique<Impl>(ordered_json::array()));
}
SecurityJson SecurityJson::boolean(bool value) {
    return SecurityJson(std::make_unique<Impl>(ordered_json(value)));
}
SecurityJson SecurityJson::text(std::string_view value) {
    return SecurityJson(std::make_unique<Impl>(ordered_json(std::string(value))));
}

SecurityJson::SecurityJson(const SecurityJson& other)
    : impl_(std::make_unique<Impl>(*other.impl_)) {}
SecurityJson& SecurityJson::operator=(const SecurityJson& other) {
    if (this != &other) {
        impl_ = std::make_unique<Impl>(*other.impl_);
    }
    return *this;
}
// A moved-from value holds no tree: it is neither object nor array and takes no edits.
SecurityJson::SecurityJson(SecurityJson&& other) noexcept
    : impl_(std::exchange(other.impl_, nullptr)) {}
SecurityJson& SecurityJson::operator=(SecurityJson&& other) noexcept {
    if (this != &other) {
        impl_ = std::exchange(other.impl_, nullptr);
    }
    return *this;
}
SecurityJson::~SecurityJson() = default;

bool SecurityJson::is_object() const noexcept {
    return impl_ && impl_->value.is_object();
}
bool SecurityJson::is_array() const noexcept {
    return impl_ && impl_->value.is_array();
}
std::size_t SecurityJson::size() const noexcept {
    if (!impl_ || !(impl_->value.is_object() || impl_->value.is_array())) {
        return 0;
    }
    return impl_->value.size();
}

std::optional<std::string_view> SecurityJson::string_member(std::string_view key) const {
    if (!is_object()) {
        return std::nullopt;
    }
    const auto& members = impl_->value.get_ref<const ordered_json::object_t&>();
    const auto found = members.find(std::string(key));
    if (found == members.end() || !found->second.is_string()) {
        return std::nullopt;
    }
    return std::string_view(found->second.get_ref<const std::string&>());
}

void SecurityJson::set(std::string_view key, SecurityJson value) {
    if (!is_object() || !value.impl_) {
        return;
    }
    auto& members = impl_->value.get_ref<ordered_json::object_t&>();
    std::string name(key);
    auto found = members.find(name);
    if (found != members.end()) {
        wipe(found->second);
        found->second = std::move(value.impl_->value);
    } else {
        members.emplace(std::move(name), std::move(value.impl_->value));
    }
    value.impl_->value = nullptr;
}

void SecurityJson::push_back(SecurityJson value) {
    if (!is_array() || !value.impl_) {
        return;
    }
    impl_->value.push_back(std::move(value.impl_->value));
    value.impl_->value = nullptr;
}

SecretBytes SecurityJson::to_text() const {
    if (!impl_) {
        return compact_text(ordered_json::object());
    }
    return compact_text(impl_->value);
}

bool operator==(const SecurityJson& a, const SecurityJson& b) noexcept {
    if (!a.impl_ || !b.impl_) {
        return a.impl_ == b.impl_;
    }
    return a.impl_->value == b.impl_->value;
}

SecurityJson parse_security_json(std::string_view text) {
    TreeBuilder builder;
    if (read_json_events(text, builder).end != JsonEnd::Complete) {
        return SecurityJson();
    }
    ordered_json root = builder.take();
    if (!root.is_object()) {
        wipe(root);
        return SecurityJson();
    }
    return SecurityJson(std::make_unique<SecurityJson::Impl>(std::move(root)));
}

SecurityJson dismissals_without(const SecurityJson& object, std::string_view item_id,
                                FindingKind kind) {
    SecurityJson kept = SecurityJson::empty_array();
    if (!object.is_object()) {
        return kept;
    }
    const auto& members = object.impl_->value.get_ref<const ordered_json::object_t&>();
    const auto dismissed = members.find("dismissed");
    if (dismissed == members.end() || !dismissed->second.is_array()) {
        return kept;
    }
    const std::string_view kind_name = as_str(kind);
    const auto matches = [&](const ordered_json& element) {
        if (!element.is_object()) {
            return false;
        }
        const auto& fields = element.get_ref<const ordered_json::object_t&>();
        const auto id = fields.find("item_id");
        const auto found_kind = fields.find("kind");
        return id != fields.end() && id->second.is_string() &&
               id->second.get_ref<const std::string&>() == item_id && found_kind != fields.end() &&
               found_kind->second.is_string() &&
               found_kind->second.get_ref<const std::string&>() == kind_name;
    };
    auto& out = kept.impl_->value;
    for (const ordered_json& element : dismissed->second) {
        if (!matches(element)) {
            out.push_back(element);
        }
    }
    return kept;
}

std::expected<SecurityJson, VaultError> load_security_json(VaultStore& store) {
    auto plaintext = read_record(store, security_record_name);
    if (!plaintext) {
        return std::unexpected(std::move(plaintext.error()));
    }
    if (!plaintext->has_value()) {
        return SecurityJson();
    }
    const SecretBytes& bytes = **plaintext;
    // Dropping the SecretBytes at the end of this scope wipes the plaintext.
    return parse_security_json(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::expected<void, VaultError> save_security_json(VaultStore& store, const SecurityJson& object,
                                                   platform::RandomSource& random) {
    const SecretBytes text = object.to_text();
    return write_record(store, security_record_name, text.span(), random);
}

void apply_breach_check(SecurityJson& object, bool on) {
    object.set("breach_check", SecurityJson::boolean(on));
    if (!on) {
        object.set("breaches", SecurityJson());
    }
}

std::expected<void, VaultError> set_breach_check(VaultStore& store, bool on,
                                                 platform::RandomSource& random) {
    auto object = load_security_json(store);
    if (!object) {
        return std::unexpected(std::move(object.error()));
    }
    apply_breach_check(*object, on);
    return save_security_json(store, *object, random);
}

}  // namespace vorlamen::vault
