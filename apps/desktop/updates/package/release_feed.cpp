/*
 * Reads a JSON release feed and decides whether it offers something newer than the running
 * program. `fetch_release` calls `read_feed` for the stable feed and, if asked, the beta feed;
 * each body goes through `read_manifest` and then `offered_release`. A `FeedOutcome` has three
 * cases that callers must tell apart: an error text, an empty value for nothing newer, and a
 * release. The parsing state lives in a `ManifestSink` made afresh for each document.
 */
#include "updates/package/release_feed.h"

#include <utility>
#include <vector>

#include "base/globals/app_version.h"
#include "platform/log.h"
#include "updates/package/semver.h"
#include "updates/package/update_client.h"
#include "vault/item_reader/json_events.h"

namespace vorlamen::updates {

namespace {

using vault::JsonEvent;
using vault::JsonEventType;

std::string in_quotes(std::string_view key) {
    return "\"" + std::string(key) + "\"";
}

// The feed's two records as one small state machine over the event stream.
class ManifestSink final : public vault::JsonEventSink {
  public:
    // Takes one event and returns whether reading should go on; on false, `reason_` says why. What
    // an event means depends on `state_` alone, except while an unknown key's value is being
    // skipped.
    bool on_json_event(JsonEvent& event) override {
        // `state_` stays as it was during a skip, so the next key is read in the same object the
        // unknown one stood in.
        if (skipping_) {
            if (skip_.take(event.type)) {
                skipping_ = false;
            }
            return true;
        }
        switch (state_) {
            case State::Start:
                if (event.type != JsonEventType::StartObject) {
                    return fail("the feed is not an object");
                }
                state_ = State::Top;
                return true;
            case State::Top:
                return on_top(event);
            case State::Version:
                if (event.type != JsonEventType::String) {
                    return fail(in_quotes("version") + " is not a string");
                }
                manifest_.version = std::move(*event.text);
                state_ = State::Top;
                return true;
            case State::PlatformsValue:
                if (event.type != JsonEventType::StartObject) {
                    return fail(in_quotes("platforms") + " is not an object");
                }
                state_ = State::Platforms;
                return true;
            case State::Platforms:
                return on_platforms(event);
            case State::ArtifactValue:
                if (event.type != JsonEventType::StartObject) {
                    return fail("the platform " + in_quotes(platform_) + " is not an object");
                }
                // Cleared for each platform; flags left from the previous one would make this
                // one's first "url" look like a repeat.
                artifact_ = {};
                seen_signature_ = seen_url_ = false;
                state_ = State::Artifact;
                return true;
            case State::Artifact:
                return on_artifact(event);
            case State::ArtifactText:
                if (event.type != JsonEventType::String) {
                    return fail(in_quotes(artifact_key_) + " is not a string");
                }
                (artifact_key_ == "url" ? artifact_.url : artifact_.signature) =
                    std::move(*event.text);
                state_ = State::Artifact;
                return true;
            case State::Done:
                return true;
        }
        return true;
    }

    // True once the outer object has closed with both of its required keys seen.
    [[nodiscard]] bool done() const noexcept { return state_ == State::Done; }
    [[nodiscard]] const std::string& reason() const noexcept { return reason_; }
    // Moves the result out, so it is good for one call, after `done`.
    Manifest take() { return std::move(manifest_); }

  private:
    // Top, Platforms and Artifact wait for a key or the closing brace; the others, apart from
    // Done, wait for one value. A "version" key leads from Top to Version, and its string leads
    // back to Top.
    enum class State {
        Start,
        Top,
        Version,
        PlatformsValue,
        Platforms,
        ArtifactValue,
        Artifact,
        ArtifactText,
        Done
    };

    bool fail(std::string reason) {
        reason_ = std::move(reason);
        return false;
    }

    // Starts a fresh skip for the value that follows an unknown key, so a feed may carry extra
    // fields of any shape.
    bool skip(JsonEvent& event) {
        (void)event;
        skipping_ = true;
        skip_ = vault::JsonSkip{};
        return true;
    }

    bool on_top(JsonEvent& event) {
        if (event.type == JsonEventType::EndObject) {
            if (!seen_version_) {
                return fail(in_quotes("version") + " is missing");
            }
            if (!seen_platforms_) {
                return fail(in_quotes("platforms") + " is missing");
            }
            state_ = State::Done;
            return true;
        }
        // Inside an object an event that isn't its end is a key, so the text can be read without a
        // further test.
        const std::string& key = *event.text;
        // The two keys may come in either order, but each may be given once; a second one stops
        // the reading instead of overwriting the first.
        if (key == "version" || key == "platforms") {
            bool& seen = key == "version" ? seen_version_ : seen_platforms_;
            if (seen) {
                return fail(in_quotes(key) + " is given twice");
            }
            seen = true;
            state_ = key == "version" ? State::Version : State::PlatformsValue;
            return true;
        }
        return skip(event);
    }

    bool on_platforms(JsonEvent& event) {
        if (event.type == JsonEventType::EndObject) {
            state_ = State::Top;
            return true;
        }
        platform_ = std::move(*event.text);
        // Platforms are stored when their object closes and can't nest, so any earlier one of this
        // name is already in the map.
        if (manifest_.platforms.contains(platform_)) {
            return fail("the platform " + in_quotes(platform_) + " is given twice");
        }
        state_ = State::ArtifactValue;
        return true;
    }

    bool on_artifact(JsonEvent& event) {
        if (event.type == JsonEventType::EndObject) {
            // With both fields absent the message names "url"; "signature" is named when the url
            // was there.
            if (!seen_signature_ || !seen_url_) {
                return fail(in_quotes(seen_url_ ? "signature" : "url") + " of the platform " +
                            in_quotes(platform_) + " is missing");
            }
            // Leaves `platform_` and `artifact_` moved from; both are assigned again before the
            // next platform's fields are read.
            manifest_.platforms.emplace(std::move(platform_), std::move(artifact_));
            state_ = State::Platforms;
            return true;
        }
        const std::string& key = *event.text;
        if (key == "signature" || key == "url") {
            bool& seen = key == "url" ? seen_url_ : seen_signature_;
            if (seen) {
                return fail(in_quotes(key) + " of the platform " + in_quotes(platform_) +
                            " is given twice");
            }
            seen = true;
            // Copied because the text arrives with a later event, which has to know which of the
            // two fields it fills.
            artifact_key_ = key;
            state_ = State::ArtifactText;
            return true;
        }
        return skip(event);
    }

    State state_ = State::Start;
    bool skipping_ = false;
    vault::JsonSkip skip_;
    Manifest manifest_;
    bool seen_version_ = false;
    bool seen_platforms_ = false;
    std::string platform_;
    Artifact artifact_;
    std::string artifact_key_;
    bool seen_signature_ = false;
    bool seen_url_ = false;
    std::string reason_;
};

}  // namespace

std::expected<Manifest, std::string> read_manifest(std::string_view text) {
    ManifestSink sink;
    const vault::JsonRead read = vault::read_json_events(text, sink);
    switch (read.end) {
        case vault::JsonEnd::Complete:
            // Reaching the end of the text isn't enough; the sink must also have seen the outer
            // object through to its close.
            if (sink.done()) {
                return sink.take();
            }
            break;
        case vault::JsonEnd::SinkStopped:
            // The sink's own words say more than the reader could, such as a missing or repeated
            // field.
            return std::unexpected(sink.reason());
        case vault::JsonEnd::TooDeep:
            return std::unexpected("nested more than 127 levels deep");
        case vault::JsonEnd::TrailingText:
            return std::unexpected("text after the document");
        case vault::JsonEnd::Malformed:
        case vault::JsonEnd::RepeatedKey:
            break;
    }
    return std::unexpected("not well-formed JSON");
}

// The order of the checks matters: a feed that lacks this platform, or serves it without https, is
// an error just when its version is newer. With 1.4.0 running, a feed at 1.4.0 gives the empty
// value whatever its platforms hold.
FeedOutcome offered_release(const Manifest& manifest, std::string_view platform_key,
                            std::string_view current) {
    std::string_view text = manifest.version;
    // Strips each leading "v", so "v1.4.0" is parsed as "1.4.0".
    while (text.starts_with('v')) {
        text.remove_prefix(1);
    }
    auto offered = parse_version(text);
    if (!offered) {
        return std::unexpected("unreadable version in the feed: " + offered.error());
    }
    auto running = parse_version(current);
    // A running version that can't be parsed can't be compared, so nothing is offered and no error
    // is raised.
    if (!running || compare_versions(*offered, *running) != std::strong_ordering::greater) {
        return std::nullopt;
    }
    const auto artifact = manifest.platforms.find(platform_key);
    if (artifact == manifest.platforms.end()) {
        return std::unexpected("the feed has no " + std::string(platform_key) + " build");
    }
    if (!artifact->second.url.starts_with("https://")) {
        return std::unexpected("the update isn't served over https");
    }
    // The version is the parsed one's text, so a "v" from the feed doesn't travel on with the
    // release.
    return Release{offered->text(), artifact->second.url, artifact->second.signature};
}

// The three parts are joined as they are; any slash between them has to be in the parts
// themselves.
std::string feed_address(const UpdateSource& source, bool beta) {
    return source.feed_base + std::string(beta ? beta_feed_path : stable_feed_path) +
           source.feed_file;
}

FeedOutcome read_feed(const std::string& address, const UpdateSource& source) {
    auto client = build_update_client(feed_timeout, source.ca_file);
    if (!client) {
        return std::unexpected(std::move(client.error()));
    }
    auto body = client->get(address, max_feed_bytes);
    if (!body) {
        // Size is the one client failure reworded here; the others pass on the client's text
        // without the "unreadable feed" prefix.
        if (body.error().too_large) {
            return std::unexpected("unreadable feed: the feed is too large");
        }
        return std::unexpected(std::move(body.error().text));
    }
    // A view of the downloaded bytes, so `body` must stay alive until the manifest is read.
    const std::string_view text(reinterpret_cast<const char*>(body->data()), body->size());
    auto manifest = read_manifest(text);
    if (!manifest) {
        return std::unexpected("unreadable feed: " + manifest.error());
    }
    return offered_release(*manifest, source.platform_key, app_version);
}

FeedOutcome fetch_release(const UpdateSource& source, bool beta) {
    FeedOutcome stable = read_feed(feed_address(source, false), source);
    if (!beta) {
        return stable;
    }
    FeedOutcome tried = read_feed(feed_address(source, true), source);
    // `!stable` means the reading failed, not that nothing is newer; that second question is
    // `!*stable` below. When both feeds fail, the stable one's error is reported.
    if (!stable && !tried) {
        return stable;
    }
    // One working feed is enough: the other's error goes to the log, and the working one's answer
    // stands even if it is that nothing is newer.
    if (!stable || !tried) {
        platform::log_failure("one update feed couldn't be read",
                              stable ? tried.error() : stable.error());
        return stable ? stable : tried;
    }
    if (!*tried) {
        return stable;
    }
    if (!*stable) {
        return tried;
    }
    const auto stable_version = parse_version((*stable)->version);
    const auto beta_version = parse_version((*tried)->version);
    // Beta has to be strictly newer to win: 1.5.0 beats a stable 1.4.2, while equal versions, or
    // one that can't be parsed, fall through to stable.
    if (stable_version && beta_version &&
        compare_versions(*beta_version, *stable_version) == std::strong_ordering::greater) {
        return tried;
    }
    return stable;
}

}  // namespace vorlamen::updates
