/*
 * Downloads one URL over a chain of redirects, keeping at most a fixed number of body bytes. Each
 * hop passes the URL guard, then gets a fresh sink that judges the headers first and collects the
 * body only for an accepted 2xx. The loop afterwards reads the sink's state to choose between
 * following, failing and returning the body, because the send outcome alone does not tell a capped
 * body from a broken one.
 */
#include "icons/page_fetch.h"

#include "icons/fetch_guard.h"

namespace vorlamen::icons {
namespace {

// The sink of one hop: a redirect keeps only its Location, a 2xx body is read under the rule.
class HopSink final : public ResponseSink {
  public:
    explicit HopSink(const BodyRule& rule) : rule_(rule) {}

    bool on_head(const ResponseHead& head) override {
        head_ = head;
        if (head.status >= 300 && head.status <= 399) {
            return false;  // a redirect's body is never read
        }
        if (head.status < 200 || head.status > 299) {
            return false;
        }
        // The content type is judged before any body byte is taken, so a refused response costs no
        // download of its body.
        accepted_ = rule_.accepts == nullptr || rule_.accepts(head.content_type);
        return accepted_;
    }

    bool on_body(std::span<const std::uint8_t> chunk) override {
        if (!read_body_capped(bytes_, chunk, rule_.cap_bytes)) {
            cut_ = true;
            return false;
        }
        return true;
    }

    const ResponseHead& head() const { return head_; }
    bool accepted() const { return accepted_; }
    bool cut() const { return cut_; }
    std::vector<std::uint8_t>& bytes() { return bytes_; }

  private:
    // Held by reference: the rule must outlive the sink, which `fetch_url` ensures by keeping the
    // sink local to one hop.
    const BodyRule& rule_;
    ResponseHead head_;
    bool accepted_ = false;
    bool cut_ = false;
    std::vector<std::uint8_t> bytes_;
};

}  // namespace

bool read_body_capped(std::vector<std::uint8_t>& body, std::span<const std::uint8_t> chunk,
                      std::size_t cap) {
    // With a cap of 10, a body of 8 and a chunk of 5, the room is 2: two bytes are appended and
    // the result is false. A body that ends exactly at the cap still counts as whole.
    const std::size_t room = cap > body.size() ? cap - body.size() : 0;
    if (chunk.size() <= room) {
        body.insert(body.end(), chunk.begin(), chunk.end());
        return true;
    }
    body.insert(body.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(room));
    return false;
}

bool is_visible_ascii(std::string_view text) noexcept {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte != '\t' && (byte < 0x20 || byte > 0x7E)) {
            return false;
        }
    }
    return true;
}

std::optional<FetchedBody> fetch_url(const vault::Url& url, const IconClient& client,
                                     const BodyRule& rule, std::stop_token stop) {
    // Computed once before the loop, so all hops share one time budget and a redirect does not
    // renew it.
    const auto deadline = std::chrono::steady_clock::now() + client.settings().fetch_deadline;
    vault::Url current = url;
    // With `max_redirects` at 3 this allows four requests; a redirect answering the fourth ends
    // the loop with nothing.
    for (int request = 0; request <= max_redirects; ++request) {
        if (!is_fetchable_url(current)) {
            return std::nullopt;
        }
        HopSink sink(rule);
        const SendOutcome outcome = client.get(current.href(), deadline, sink, stop);
        const ResponseHead& head = sink.head();
        if (outcome == SendOutcome::Failed || head.status == 0) {
            return std::nullopt;
        }
        if (head.status >= 300 && head.status <= 399) {
            if (!head.location || !is_visible_ascii(*head.location)) {
                return std::nullopt;
            }
            // A relative Location resolves against the hop that sent it, not against the first
            // URL. The guard at the top of the loop then checks the result before it is requested.
            auto next = vault::parse_url(*head.location, current);
            if (!next) {
                return std::nullopt;
            }
            current = std::move(*next);
            continue;
        }
        if (head.status < 200 || head.status > 299 || !sink.accepted()) {
            return std::nullopt;
        }
        // For an accepted 2xx the sink itself stops the transfer only at the cap. A stop without a
        // cut therefore came from elsewhere, and the partial body must not pass as a whole one.
        if (outcome == SendOutcome::Stopped && !sink.cut()) {
            return std::nullopt;
        }
        FetchedBody body;
        body.final_url = std::move(current);
        if (head.content_type && is_visible_ascii(*head.content_type)) {
            body.content_type = head.content_type;
        }
        body.bytes = std::move(sink.bytes());
        body.complete = !sink.cut();
        return body;
    }
    return std::nullopt;
}

}  // namespace vorlamen::icons
