// The standard callback registry: tickets, head insertion, drops on a zero result, flushes and
// the answers without a registry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effect/core/draw/qmx_std_callback.h"
#include "support/effect/effect_heap.h"

namespace {

// Script and log for one test. Records hold its address as their data, so it must outlive any run
// that calls them.
struct Calls {
    std::vector<std::string> log;
    std::vector<int32_t> results;  // popped from the front per call; 0 when empty
};

// Logs both values and the run's argument, so a record added with 2 and 0 and run with 7 gives
// "2:0:7". The scripted results are used up in call order, whichever record is called. Once they
// run out the answer is 0, which drops the record.
int32_t Record(void* data, QmxQuimbel*, int32_t value1, int32_t value2, void* argument) {
    auto* calls = static_cast<Calls*>(data);
    calls->log.push_back(std::to_string(value1) + ":" + std::to_string(value2) + ":" +
                         std::to_string(reinterpret_cast<intptr_t>(argument)));
    if (calls->results.empty()) return 0;
    const int32_t r = calls->results.front();
    calls->results.erase(calls->results.begin());
    return r;
}

class StdCallbackTest : public ::testing::Test {
protected:
    // m_Heap is built before this and destroyed after TearDown, so the registry has its heap for
    // its whole life.
    void SetUp() override { ASSERT_EQ(QmxStdCallbackInit(), 1); }
    void TearDown() override { QmxStdCallbackTerm(); }
    // Walks from the head, so the newest ticket comes first. Needs a live registry.
    static std::vector<int32_t> Tickets(int32_t list) {
        std::vector<int32_t> out;
        for (const QmxStdCallback::Record* r = QmxGetStdCallback()->GetHead(list); r != nullptr; r = r->next)
            out.push_back(r->ticket);
        return out;
    }
    testsupport::EffectHeap m_Heap{1u << 20};
};

// A plain TEST, so no init runs. The null check relies on each fixture test having ended its
// registry.
TEST(QmxStdCallbackNoRegistry, RegisteringAnswersMinusOneAndTheRestDoesNothing) {
    testsupport::EffectHeap heap;
    Calls calls;
    EXPECT_EQ(QmxGetStdCallback(), nullptr);
    EXPECT_EQ(QmxAddStdCallback(Record, 1, 0, &calls, nullptr, 0, 0), -1);
    QmxRunStdCallbacks(1, nullptr);
    QmxRemoveStdCallback(1, 0);
    QmxStdCallbackFlush(-1);
    EXPECT_TRUE(calls.log.empty());
}

TEST_F(StdCallbackTest, TicketsCountPerListAndNewRecordsGoToTheHead) {
    Calls calls;
    EXPECT_EQ(QmxStdCallbackAdd(Record, 3, 0, &calls, nullptr, 1, 0), 0);
    EXPECT_EQ(QmxStdCallbackAdd(Record, 3, 0, &calls, nullptr, 2, 0), 1);
    EXPECT_EQ(QmxStdCallbackAdd(Record, 1, 0, &calls, nullptr, 3, 0), 0) << "each list counts its own";
    EXPECT_EQ(Tickets(3), (std::vector<int32_t>{1, 0}));
    // A list number out of range answers 0, the same as a first ticket, so the result alone does
    // not show the refusal. The run of list 32 below confirms that nothing was stored.
    for (int32_t list : {32, 33, 1000, -1}) EXPECT_EQ(QmxStdCallbackAdd(Record, list, 0, &calls, nullptr, 0, 0), 0);
    QmxRunStdCallbacks(3, reinterpret_cast<void*>(7));
    EXPECT_EQ(calls.log, (std::vector<std::string>{"2:0:7", "1:0:7"})) << "head first, argument passed";
    QmxRunStdCallbacks(32, nullptr);
    QmxRunStdCallbacks(-5, nullptr);
    EXPECT_EQ(calls.log.size(), 2u);
}

TEST_F(StdCallbackTest, ZeroResultsDropRecordsAndAnEmptiedListStartsItsTicketsAgain) {
    Calls calls;
    // In the first run record 11 takes the 0 and is dropped, while record 10 takes the 5 and
    // stays. The second run gives record 10 the last 0, which empties the list.
    calls.results = {0, 5, 0};  // the newest record returns 0, the older one 5 and later 0
    ASSERT_EQ(QmxStdCallbackAdd(Record, 1, 0, &calls, nullptr, 10, 0), 0);
    ASSERT_EQ(QmxStdCallbackAdd(Record, 1, 0, &calls, nullptr, 11, 0), 1);
    QmxRunStdCallbacks(1, nullptr);
    ASSERT_EQ(Tickets(1), (std::vector<int32_t>{0})) << "the one returning 5 stays";
    // Added with status 0, the record now has 1, not the 5 its callback returned.
    EXPECT_EQ(QmxGetStdCallback()->GetHead(1)->status, 1);
    // Ticket 0 is still in use, so starting again now could hand out the same ticket twice.
    EXPECT_EQ(QmxGetStdCallback()->GetTicketCounter(1), 2) << "not empty, no reset";
    QmxRunStdCallbacks(1, nullptr);
    EXPECT_EQ(calls.log, (std::vector<std::string>{"11:0:0", "10:0:0", "10:0:0"}));
    EXPECT_EQ(QmxGetStdCallback()->GetHead(1), nullptr);
    EXPECT_EQ(QmxStdCallbackAdd(Record, 1, 0, &calls, nullptr, 0, 0), 0) << "tickets start at 0 again";
}

TEST_F(StdCallbackTest, RemoveByTicketAndFlushOfStatusZeroRecords) {
    Calls calls;
    calls.results = {1};
    // i % 2 is the status: tickets 0 and 2 get 0, tickets 1 and 3 get 1.
    for (int32_t i = 0; i < 4; ++i) ASSERT_EQ(QmxStdCallbackAdd(Record, 5, i % 2, &calls, nullptr, i, 0), i);
    QmxStdCallbackRemove(5, 2);
    // No record has ticket 9, so this changes nothing.
    QmxStdCallbackRemove(5, 9);
    EXPECT_EQ(Tickets(5), (std::vector<int32_t>{3, 1, 0}));
    QmxStdCallbackFlush(5);
    EXPECT_EQ(Tickets(5), (std::vector<int32_t>{3, 1})) << "status 0 records go";
    ASSERT_EQ(QmxStdCallbackAdd(Record, 6, 0, &calls, nullptr, 0, 0), 0);
    // -1 flushes every list. List 6 loses its only record, while tickets 3 and 1 of list 5 have
    // status 1 and stay, which keeps that counter at 4.
    QmxStdCallbackFlush(-1);
    EXPECT_EQ(QmxGetStdCallback()->GetHead(6), nullptr);
    EXPECT_EQ(QmxGetStdCallback()->GetTicketCounter(6), 0) << "an emptied list resets its counter";
    EXPECT_EQ(QmxGetStdCallback()->GetTicketCounter(5), 4);
    // Unlike a flush, this drops records whatever their status and resets the counters.
    QmxGetStdCallback()->Clear();
    EXPECT_EQ(QmxGetStdCallback()->GetHead(5), nullptr);
    EXPECT_EQ(QmxGetStdCallback()->GetTicketCounter(5), 0);
    EXPECT_EQ(m_Heap.BytesInUse() > 0, true) << "the registry itself remains";
}

}  // namespace
