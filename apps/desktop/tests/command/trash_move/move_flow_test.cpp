/*
 * Checks how move events become calls to the server, and what the window's record and the user see
 * of the results. Each test passes an event to on_move_event(), or opens the move view, with a
 * FakeHost that records what the flow asks of it. Calls stay pending until the test answers the
 * oldest one, which makes it possible to look at the state while a move runs. The record's set of
 * moving items is the shared state: it keeps an item from being moved twice and has to be empty
 * once all answers are in.
 */
#include "command/trash_move/move_flow.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <memory>
#include <string>
#include <vector>

#include "base/i18n/translate.h"
#include "vault/store/items.h"
#include "vault/testing/store_fixture.h"

namespace vorlamen::command {
namespace {

namespace vt = vault::testing;
using details::move_to::MoveEvent;
using details::move_to::MoveRequest;
using details::move_to::MoveTarget;

// Only the first byte is set and the rest stay zero, which is enough to tell one space from
// another.
vault::IdBytes space(std::uint8_t n) {
    vault::IdBytes id{};
    id[0] = n;
    return id;
}

MoveTarget work() {
    return {std::nullopt, "Work", space(2)};
}

// An offline error, which the flow reports with the toast that asks to check the connection.
MoveResult failed() {
    return std::unexpected(sync::AccountErrorKind(sync::AccountErrorKind::Offline{}));
}

// Runs several rounds, because handling one event can post another: the answer to one move leads
// to the sending of the next.
void pump() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

// The window and the program as the flow sees them; the server's answers are given by the test.
class FakeHost final : public MoveHost {
  public:
    // Returns null once gone is set, which is how the flow finds that its window has closed.
    CommandWindow* window() override { return gone ? nullptr : &record; }
    QObject* owner() override { return &owner_; }
    std::shared_ptr<sync::SharedVault> vault() override { return shared_vault; }
    std::optional<MoveCall> item_mover() override {
        if (!mover_available) {
            return std::nullopt;
        }
        // Keeps the request and the promise at the same index, so calls[i] is answered through
        // answers[i].
        return MoveCall([this](const sync::MoveRequest& request) {
            calls.push_back(request);
            auto [promise, future] = framework::make_promise<MoveResult>();
            answers.push_back(std::move(promise));
            return std::move(future);
        });
    }
    void set_move_view(details::move_to::MoveToSpace state) override { shown = std::move(state); }
    void close_move_view() override { ++closes; }
    void open_spaces_settings() override { ++settings; }
    void reload_vault_view() override { ++reloads; }
    void sync_now() override { ++syncs; }
    void show_toast(const QString& text) override { toasts.push_back(text.toStdString()); }
    void redraw() override {}

    // Answers the oldest unanswered call.
    void answer(MoveResult result) {
        ASSERT_LT(answered, answers.size());
        // The index moves on before pump() runs, so it already points at the next call when the
        // flow sends one from there.
        answers[answered++].set_value(std::move(result));
        pump();
    }

    CommandWindow record;
    bool gone = false;
    bool mover_available = true;
    std::shared_ptr<sync::SharedVault> shared_vault;
    std::vector<sync::MoveRequest> calls;
    std::vector<framework::Promise<MoveResult>> answers;
    std::size_t answered = 0;
    std::optional<details::move_to::MoveToSpace> shown;
    int closes = 0;
    int settings = 0;
    int reloads = 0;
    int syncs = 0;
    std::vector<std::string> toasts;

  private:
    QObject owner_;
};

class MoveFlowTest : public ::testing::Test {
  protected:
    void SetUp() override { i18n::set_current_locale("en"); }

    // Gives each request a new id and alternates the last field, so a batch of three has false,
    // true, false, and a flow that passed on a fixed value would be noticed.
    std::vector<MoveRequest> requests(std::size_t count, MoveTarget target) {
        std::vector<MoveRequest> made;
        for (std::size_t i = 0; i < count; ++i) {
            made.push_back({vault::new_item_id(), target, i % 2 == 1});
        }
        return made;
    }

    std::shared_ptr<FakeHost> host_ = std::make_shared<FakeHost>();
};

// Traces a batch of three whose second move fails: the toast counts 2 moved and 1 not, there is
// one reload and one sync for the whole batch, and one line in the log for the failure.
TEST_F(MoveFlowTest, ABatchMovesOneItemAfterAnother) {
    struct Case {
        std::string name;
        std::vector<bool> succeed;
        std::string toast;
        int reloads;
        std::size_t log_lines;
    };
    for (const Case& c : {
             Case{"the second fails",
                  {true, false, true},
                  "2 items moved to Work. Couldn't move 1; check the connection and try again.",
                  1,
                  1},
             Case{"all fail",
                  {false, false, false},
                  "Couldn't move it. Check the connection and try again.",
                  0,
                  3},
             Case{"all move", {true, true, true}, "3 items moved to Work.", 1, 0},
             Case{"one of one", {true}, "Item moved to Work.", 1, 0},
         }) {
        SCOPED_TRACE(c.name);
        // A new host for each case, so the counts and toasts start from nothing.
        host_ = std::make_shared<FakeHost>();
        const std::vector<MoveRequest> batch = requests(c.succeed.size(), work());
        host_->record.multi_selection.insert(batch[0].item_id);
        host_->record.range_anchor = 0;

        ::testing::internal::CaptureStderr();
        on_move_event(host_, MoveEvent{MoveEvent::MoveMany{batch}});
        EXPECT_EQ(host_->closes, 1);
        EXPECT_TRUE(host_->record.multi_selection.empty()) << "emptied even before any answer";
        EXPECT_FALSE(host_->record.range_anchor.has_value());
        // Before answer i the flow must have sent exactly i + 1 calls. The check fails if the
        // batch goes out all at once, and also if a failed move stops the ones after it.
        for (std::size_t i = 0; i < batch.size(); ++i) {
            EXPECT_TRUE(is_moving(host_->record, batch[i].item_id));
            // Only the running move has been sent.
            ASSERT_EQ(host_->calls.size(), i + 1);
            EXPECT_EQ(host_->calls[i], mover_request(batch[i]));
            host_->answer(c.succeed[i] ? MoveResult{} : failed());
        }
        const std::string log = ::testing::internal::GetCapturedStderr();

        EXPECT_EQ(host_->calls.size(), batch.size());
        EXPECT_EQ(host_->toasts, std::vector<std::string>{c.toast});
        EXPECT_EQ(host_->reloads, c.reloads);
        // The sync goes with the reload: both happen once if at least one item moved, and not at
        // all if every move failed.
        EXPECT_EQ(host_->syncs, c.reloads);
        EXPECT_TRUE(host_->record.moving.empty());
        std::size_t lines = 0;
        // Counts how often the message occurs, starting each search one character past the last
        // match.
        for (std::size_t at = log.find("vorlamen: could not move an item: ");
             at != std::string::npos; at = log.find("vorlamen: could not move an item: ", at + 1)) {
            ++lines;
        }
        EXPECT_EQ(lines, c.log_lines);
    }
}

TEST_F(MoveFlowTest, ASingleMoveReportsAndIgnoresASecondForTheSameItem) {
    const MoveRequest request = requests(1, work())[0];
    host_->record.multi_selection.insert(request.item_id);
    on_move_event(host_, MoveEvent{MoveEvent::MoveOne{request}});
    on_move_event(host_, MoveEvent{MoveEvent::MoveOne{request}});
    // The second event arrives while the first is unanswered, so the item is still marked as
    // moving and the event is dropped.
    EXPECT_EQ(host_->calls.size(), 1u) << "the running move is not raced";
    EXPECT_FALSE(host_->record.multi_selection.empty()) << "a single move keeps the selection";
    // A batch naming it leaves it out as well.
    on_move_event(host_, MoveEvent{MoveEvent::MoveMany{{request}}});
    // The batch holds nothing but the running item, so once that is left out there is nothing to
    // send.
    EXPECT_EQ(host_->calls.size(), 1u);

    host_->answer(MoveResult{});
    EXPECT_EQ(host_->toasts, std::vector<std::string>{"Item moved to Work."});
    EXPECT_EQ(host_->reloads, 1);
    EXPECT_EQ(host_->syncs, 1);
    EXPECT_FALSE(is_moving(host_->record, request.item_id));

    ::testing::internal::CaptureStderr();
    // The first move has ended and its mark is gone, so the same item is accepted again. This time
    // it fails.
    on_move_event(host_, MoveEvent{MoveEvent::MoveOne{request}});
    host_->answer(failed());
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("vorlamen: could not move the item: "), std::string::npos);
    EXPECT_EQ(host_->toasts.back(), "Couldn't move it. Check the connection and try again.");
    // Still 1 from the earlier success: a failed move changes nothing that would need a reload.
    EXPECT_EQ(host_->reloads, 1);
}

TEST_F(MoveFlowTest, WithoutAMoverOrAWindowNothingIsSent) {
    host_->mover_available = false;
    ::testing::internal::CaptureStderr();
    on_move_event(host_, MoveEvent{MoveEvent::MoveOne{requests(1, work())[0]}});
    on_move_event(host_, MoveEvent{MoveEvent::MoveMany{requests(2, work())}});
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    // One toast for each event, not for each item: the batch of two adds a single line. Nothing
    // goes to the log, since no call was made.
    EXPECT_EQ(host_->toasts,
              (std::vector<std::string>{"Couldn't move it. Check the connection and try again.",
                                        "Couldn't move it. Check the connection and try again."}));
    // No item may stay marked, or it could not be moved later when a mover is there.
    EXPECT_TRUE(host_->record.moving.empty());

    // A window gone while its move runs drops the result.
    auto other = std::make_shared<FakeHost>();
    on_move_event(other, MoveEvent{MoveEvent::MoveOne{requests(1, work())[0]}});
    // Set after the call has been sent, so the flow must ask for the window again when the answer
    // comes in.
    other->gone = true;
    other->answer(MoveResult{});
    EXPECT_TRUE(other->toasts.empty());
    EXPECT_EQ(other->reloads, 0);
}

// Opening the settings leaves the move view in place, and only Cancel closes it.
TEST_F(MoveFlowTest, CancelClosesAndOpenSpacesKeepsTheView) {
    on_move_event(host_, MoveEvent{MoveEvent::OpenSpaces{}});
    EXPECT_EQ(host_->settings, 1);
    EXPECT_EQ(host_->closes, 0);
    on_move_event(host_, MoveEvent{MoveEvent::Cancel{}});
    EXPECT_EQ(host_->closes, 1);
}

TEST_F(MoveFlowTest, OpeningSkipsItemsWhoseMoveRuns) {
    vt::TempDir dir;
    const vt::TestAccount account = vt::make_account();
    host_->shared_vault =
        std::make_shared<sync::SharedVault>(vt::create_store(dir / "vault.sqlite", account));
    std::vector<vault::ItemId> ids;
    for (const char* title : {"one", "two", "three"}) {
        vault::Item item = vt::note_item(title);
        // The lock is held for one turn of the loop, so it is free again when the flow reads
        // titles from the vault.
        auto held = host_->shared_vault->lock();
        ASSERT_TRUE(vault::save_item(held->store(), item).has_value());
        ids.push_back(item.id);
    }

    // Left unanswered on purpose, so ids[0] counts as moving for the rest of the test.
    on_move_event(host_, MoveEvent{MoveEvent::MoveOne{{ids[0], work(), false}}});
    ASSERT_TRUE(is_moving(host_->record, ids[0]));
    open_move_to_space(host_, ids[0], nullptr);
    EXPECT_FALSE(host_->shown.has_value()) << "a moving item opens no view";

    // Two ids go in and the moving one drops out. With one left, the view takes the form for a
    // single item and shows that item's title.
    open_move_many(host_, std::vector<vault::ItemId>{ids[0], ids[1]});
    ASSERT_TRUE(host_->shown.has_value());
    EXPECT_EQ(host_->shown->item_ids, std::vector<vault::ItemId>{ids[1]}) << "the single view";
    EXPECT_EQ(host_->shown->title.toStdString(), "two");

    // Cleared so that the checks below cannot pass on the view opened before.
    host_->shown.reset();
    open_move_many(host_, ids);
    ASSERT_TRUE(host_->shown.has_value());
    // Three ids less the moving one leave two, in their given order, and the title becomes a
    // count.
    EXPECT_EQ(host_->shown->item_ids, (std::vector<vault::ItemId>{ids[1], ids[2]}));
    EXPECT_EQ(host_->shown->title.toStdString(), "2 items");
    // The first move never answers here; its job holds the host that holds the record.
    host_->record.moving.clear();
}

}  // namespace
}  // namespace vorlamen::command
