// The records read straight from the text: the item, its custom fields and its site icon; and the
// content envelope, which holds the content's entries until it knows the kind.

#include <array>
#include <string>
#include <utility>

#include "records.h"
#include "vault/item_reader/item_reader.h"
#include "vault/item_reader/uuid_text.h"

namespace vorlamen::vault::reader {

// Builds an `Item` from a stream of parse events. Each frame handles the events of one object or
// list and pushes a further frame for a nested one, which gets the opening event first. The item,
// icon and content are gathered in members of their frames and reach the caller's object only in
// `finish`, so a read that breaks off leaves that object as it was. The content's kind may come
// after its other entries, so these are kept as JSON values and then run through the frame for
// that kind, as a second, nested read.
bool run_nested(Machine& outer, std::unique_ptr<Frame> root, JsonValue&& value) {
    // The nested read returns its error instead of raising it on `outer`, so it is handed over
    // here. After false the caller must return without calling `done`.
    if (auto error = run_tree(std::move(root), std::move(value))) {
        outer.fail(std::move(*error));
        return false;
    }
    return true;
}

// The caller builds the frame before the event is checked, and it is destroyed unused on a wrong
// type. An argument that changes the record while the frame is being made would therefore take
// effect even then.
bool push_container(Machine& machine, Event& event, std::string_view key, std::string_view expected,
                    std::unique_ptr<Frame> frame) {
    if (!event.is_start()) {
        fail_wrong_type(machine, event, quoted(key), expected);
        return false;
    }
    machine.push(std::move(frame), event);
    return true;
}

// A string is moved out of the event, so its text must not be read afterwards. Null and every
// event type not listed give a default `JsonValue`, so a caller has to sort out opening events
// first, as `hold` does.
JsonValue scalar_value(Event& event) {
    switch (event.type) {
        case EventType::Boolean:
            return JsonValue(event.boolean);
        case EventType::Unsigned:
            return JsonValue(event.unsigned_value);
        case EventType::Signed:
            return JsonValue(event.signed_value);
        case EventType::Float:
            return JsonValue(event.float_value);
        case EventType::String:
            return JsonValue(std::move(*event.text));
        default:
            return JsonValue();
    }
}

namespace {

// Sets one bit for each field index: {0, 1, 2, 7, 8} gives 1 + 2 + 4 + 128 + 256 = 391. An index
// must stay below 32, as a wider shift of a 32-bit value is undefined.
constexpr std::uint32_t bits(std::initializer_list<std::size_t> fields) {
    std::uint32_t mask = 0;
    for (const std::size_t field : fields) {
        mask |= 1U << field;
    }
    return mask;
}

// --- custom fields -----------------------------------------------------------------------------

class CustomFieldFrame final : public RecordFrame {
  public:
    // `out` is the whole list, not one element, and must outlive the frame. The numbers in the
    // mask and in `read_field` are positions in `field_keys`, so a change in the order of the keys
    // has to be made in all three.
    explicit CustomFieldFrame(std::vector<CustomField>& out) noexcept
        : RecordFrame("a custom field", CustomField::field_keys.data(),
                      CustomField::field_keys.size(), bits({0, 1})),
          out_(out) {}

  private:
    void read_field(Machine& machine, std::size_t field, Event& event) override {
        switch (field) {
            case 0:
                take_text(machine, event, key(field), field_.label);
                return;
            case 1:
                take_text(machine, event, key(field), field_.value);
                return;
            // Takes every index from 2 up, so a key added to `field_keys` would be read as the
            // kind until it gets a case of its own.
            default:
                take_enum(machine, event, key(field), field_kind_names.data(),
                          field_kind_names.size(), false, kind_);
                return;
        }
    }
    void finish(Machine&) override {
        // The number is cast without a check, so the order of `field_kind_names` has to agree with
        // the values of `FieldKind`.
        field_.kind = static_cast<FieldKind>(kind_);
        out_.push_back(std::move(field_));
    }

    std::vector<CustomField>& out_;
    CustomField field_;
    // Stays 0 when the field gives no kind, which makes the enumerator with value 0 the default.
    std::uint8_t kind_ = 0;
};

// --- site icon ---------------------------------------------------------------------------------

class SiteIconFrame final : public RecordFrame {
  public:
    explicit SiteIconFrame(SiteIcon& out) noexcept
        : RecordFrame("a site icon", SiteIcon::field_keys.data(), SiteIcon::field_keys.size(),
                      bits({0, 1, 2})),
          out_(out) {}

  private:
    void read_field(Machine& machine, std::size_t field, Event& event) override {
        switch (field) {
            case 0:
                take_plain_text(machine, event, key(field), icon_.site);
                return;
            case 1:
                take_plain_text(machine, event, key(field), icon_.media_type);
                return;
            case 2: {
                // The bytes are read into a temporary buffer and copied to the icon only on
                // success; the buffer ends with this case.
                SecretBytes data;
                if (take_bytes(machine, event, key(field), data)) {
                    icon_.data.assign(data.data(), data.data() + data.size());
                }
                return;
            }
            case 3: {
                // Null leaves the name unset, the same result as when the key is absent.
                if (event.type == EventType::Null) {
                    icon_.name.reset();
                    return;
                }
                std::string name;
                if (take_plain_text(machine, event, key(field), name)) {
                    icon_.name = std::move(name);
                }
                return;
            }
            case 4: {
                // The optional is assigned only after a successful read, so this starting 0 can't
                // be mistaken for a time that was given.
                std::int64_t at = 0;
                if (event.type == EventType::Null) {
                    icon_.fetched_at.reset();
                } else if (take_signed(machine, event, key(field), at)) {
                    icon_.fetched_at = at;
                }
                return;
            }
            default: {
                std::uint8_t tile = 0;
                if (event.type == EventType::Null) {
                    icon_.tile.reset();
                } else if (take_unsigned(machine, event, key(field), tile)) {
                    icon_.tile = tile;
                }
                return;
            }
        }
    }
    void finish(Machine&) override { out_ = std::move(icon_); }

    SiteIcon& out_;
    SiteIcon icon_;
};

// --- content envelope --------------------------------------------------------------------------

class ContentFrame final : public Frame {
  public:
    // Accepts two forms: an object with "kind" at any position, or an array with the kind first
    // and the values after it. For an object with one other key before "kind", the states run
    // Start, Key, Held, Key, Kind, Key, and the closing event then calls `finish`.
    explicit ContentFrame(ItemContent& out) noexcept : out_(out) {}

    void on_event(Machine& machine, Event& event) override {
        switch (state_) {
            case State::Start:
                if (event.type == EventType::StartObject) {
                    state_ = State::Key;
                } else if (event.type == EventType::StartArray) {
                    array_form_ = true;
                    state_ = State::First;
                } else {
                    fail_wrong_type(machine, event, "\"content\"", "the content object");
                }
                return;
            case State::Key:
                // JSON allows only a key or the end of the object at this point, so past this test
                // `text` is set.
                if (event.type == EventType::EndObject) {
                    finish(machine);
                    return;
                }
                if (event.text->view() == "kind") {
                    // Only a second "kind" is refused here. Any other repeated key is held twice,
                    // in the order given, and left to the nested read.
                    if (kind_) {
                        machine.fail(ReadErrorKind::DuplicateField,
                                     "duplicate field \"kind\" in the content");
                        return;
                    }
                    state_ = State::Kind;
                    return;
                }
                // The member goes in with an empty value; the next event, in state Held, fills it
                // through `held_.back()`.
                held_.push_back(JsonMember{std::move(*event.text), JsonValue()});
                state_ = State::Held;
                return;
            case State::Kind:
                state_ = State::Key;
                take_kind(machine, event);
                return;
            case State::Held:
                // Set before `hold`, which may push a capture frame: once that frame is done, the
                // next event to arrive here is a key or the object's end.
                state_ = State::Key;
                hold(machine, event, held_.back().value);
                return;
            case State::First:
                if (event.type == EventType::EndArray) {
                    machine.fail(ReadErrorKind::MissingField,
                                 "missing field \"kind\" in the content");
                    return;
                }
                // From here on an array either has its kind or has failed, so `finish` can miss
                // the kind only in the object form.
                state_ = State::Rest;
                take_kind(machine, event);
                return;
            case State::Rest:
                // This is the end of the content's own array, because the events of an inner one
                // go to its capture frame.
                if (event.type == EventType::EndArray) {
                    finish(machine);
                    return;
                }
                held_list_.emplace_back();
                hold(machine, event, held_list_.back());
                return;
        }
    }

  private:
    enum class State : std::uint8_t { Start, Key, Kind, Held, First, Rest };

    // On either failure `kind_` stays empty and the error is on the machine. A kind given as an
    // object or array is refused at its opening event and never captured.
    void take_kind(Machine& machine, Event& event) {
        if (event.type != EventType::String) {
            fail_wrong_type(machine, event, "\"kind\"", "a string");
            return;
        }
        auto kind = read_content_kind(event.text->view());
        if (!kind) {
            machine.fail(std::move(kind.error()));
            return;
        }
        kind_ = *kind;
    }

    // The slot stays put while its value is captured: nothing else is added to the held entries
    // until the capture is done.
    static void hold(Machine& machine, Event& event, JsonValue& slot) {
        if (event.is_start()) {
            machine.push(make_capture_frame(slot), event);
        } else {
            slot = scalar_value(event);
        }
    }

    // `Index` is a position among the alternatives of `stored_`, and must be the one whose record
    // the chosen frame fills. The record lives in the member, so it is still there for
    // `from_stored` after the nested read.
    template <std::size_t Index>
    auto& record() {
        return stored_.emplace<Index>();
    }

    void finish(Machine& machine) {
        if (!kind_) {
            machine.fail(ReadErrorKind::MissingField, "missing field \"kind\" in the content");
            return;
        }
        // A secure note has no frame to check its entries. Values after the kind in an array are
        // an error, so a kind followed by two values reports "2 given", while the other members of
        // an object are dropped unread.
        if (*kind_ == StoredKind::SecureNote) {
            if (array_form_ && !held_list_.empty()) {
                machine.fail(ReadErrorKind::WrongLength,
                             "a secure note takes no values after its kind; " +
                                 std::to_string(held_list_.size()) + " given");
                return;
            }
            held_.clear();
            out_ = ItemContent(SecureNote{});
            machine.done();
            return;
        }
        // The form is kept, so the frame for the kind receives an array or an object just as the
        // text had it.
        JsonValue held =
            array_form_ ? JsonValue(std::move(held_list_)) : JsonValue(std::move(held_));
        bool read = false;
        switch (*kind_) {
            case StoredKind::Login:
                read = run_nested(machine, make_login_frame(record<0>()), std::move(held));
                break;
            case StoredKind::CreditCard:
                read = run_nested(machine, make_credit_card_frame(record<2>()), std::move(held));
                break;
            case StoredKind::Identity:
                read = run_nested(machine, make_identity_frame(record<3>()), std::move(held));
                break;
            case StoredKind::ApiKey:
                read = run_nested(machine, make_api_key_frame(record<4>()), std::move(held));
                break;
            case StoredKind::SignIn:
                read = run_nested(machine, make_stored_sign_in_frame(record<5>()), std::move(held));
                break;
            case StoredKind::Account:
                read = run_nested(machine, make_account_code_frame(record<6>()), std::move(held));
                break;
            case StoredKind::Wifi:
                read = run_nested(machine, make_wifi_frame(record<7>()), std::move(held));
                break;
            // Already returned above; the case only completes the switch.
            case StoredKind::SecureNote:
                break;
        }
        // `run_nested` has put the error on the machine, so `out_` is left alone and `done` is not
        // called.
        if (!read) {
            return;
        }
        out_ = from_stored(std::move(stored_));
        machine.done();
    }

    ItemContent& out_;
    State state_ = State::Start;
    bool array_form_ = false;
    // Empty until a kind has been read, which is also how a repeated "kind" is noticed.
    std::optional<StoredKind> kind_;
    // Only one of the two containers is filled, `held_list_` for the array form and this one for
    // the object form.
    JsonObject held_;
    JsonArray held_list_;
    StoredContent stored_;
};

// --- item --------------------------------------------------------------------------------------

class ItemFrame final : public RecordFrame {
  public:
    explicit ItemFrame(Item& out) noexcept
        : RecordFrame("the item record", item_field_keys.data(), item_field_keys.size(),
                      bits({0, 1, 2, 7, 8})),
          out_(out) {}

  private:
    void read_field(Machine& machine, std::size_t field, Event& event) override {
        switch (field) {
            case 0:
                read_id(machine, event);
                return;
            case 1:
                take_text(machine, event, key(field), item_.title);
                return;
            case 2:
                // The call returns once the frame is pushed, and later events fill
                // `item_.content`, so `item_` must stay in place until then. The result can be
                // ignored because a wrong type has already been reported.
                push_container(machine, event, key(field), "the content object",
                               make_content_frame(item_.content));
                return;
            case 3:
                take_text(machine, event, key(field), item_.notes);
                return;
            case 4:
                push_container(machine, event, key(field), "a list",
                               make_text_list_frame(item_.tags, key(field)));
                return;
            case 5:
                take_bool(machine, event, key(field), item_.favorite);
                return;
            case 6:
                push_container(machine, event, key(field), "a list",
                               make_custom_fields_frame(item_.fields));
                return;
            case 7:
                take_signed(machine, event, key(field), item_.created_at);
                return;
            case 8:
                take_signed(machine, event, key(field), item_.updated_at);
                return;
            case 9: {
                std::int64_t at = 0;
                // An explicit null and an absent key both leave the item without an archive time.
                if (event.type == EventType::Null) {
                    item_.archived_at.reset();
                } else if (take_signed(machine, event, key(field), at)) {
                    item_.archived_at = at;
                }
                return;
            }
            default:
                if (event.type == EventType::Null) {
                    item_.site_icon.reset();
                    return;
                }
                // Checked here and not through `push_container`, because `emplace` below runs
                // while the frame is being made and would leave an empty icon behind on a wrong
                // type.
                if (!event.is_start()) {
                    fail_wrong_type(machine, event, quoted(key(field)), "a site icon");
                    return;
                }
                machine.push(make_site_icon_frame(item_.site_icon.emplace()), event);
                return;
        }
    }

    // Tells two failures apart: a value that is no string is a wrong type, and a string that
    // doesn't parse as a UUID is a bad text form. `item_.id` is set only when both tests pass.
    void read_id(Machine& machine, Event& event) {
        if (event.type != EventType::String) {
            fail_wrong_type(machine, event, "\"id\"", "a UUID string");
            return;
        }
        const auto id = parse_uuid_text(event.text->view());
        if (!id) {
            machine.fail(ReadErrorKind::BadTextForm, "\"id\": not a UUID text");
            return;
        }
        item_.id = *id;
    }

    void finish(Machine&) override { out_ = std::move(item_); }

    Item& out_;
    Item item_;
};

}  // namespace

// The frame keeps a reference to `out`, which must outlive it; the same holds for the factories
// below.
std::unique_ptr<Frame> make_item_frame(Item& out) {
    return std::make_unique<ItemFrame>(out);
}

std::unique_ptr<Frame> make_content_frame(ItemContent& out) {
    return std::make_unique<ContentFrame>(out);
}

// The list frame and its element frames share `out`: each `CustomFieldFrame` appends its own field
// when it finishes, so a list that fails midway keeps the fields completed before.
std::unique_ptr<Frame> make_custom_fields_frame(std::vector<CustomField>& out) {
    return std::make_unique<ListFrame<CustomField, CustomFieldFrame>>(out, "fields",
                                                                      "a custom field");
}

std::unique_ptr<Frame> make_site_icon_frame(SiteIcon& out) {
    return std::make_unique<SiteIconFrame>(out);
}

}  // namespace vorlamen::vault::reader
