#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effect/core/qmx_core.h"
#include "effect/core/qmx_env.h"
#include "effect/core/qmx_kernel.h"
#include "support/effect/effect_heap.h"
#include "support/effect/log_capture.h"

using testsupport::EffectHeap;

namespace {

QmxCore* CoreA(QmxQuimbel*, int32_t, int32_t, int32_t) { return nullptr; }
QmxCore* CoreB(QmxQuimbel*, int32_t, int32_t, int32_t) { return nullptr; }
QmxMomentum* MomA(QmxQuimbel*, const void*, void*, int32_t) { return nullptr; }
QmxMomentum* MomB(QmxQuimbel*, const void*, void*, int32_t) { return nullptr; }

template <uint32_t N>
uint32_t Id() { return N; }

std::vector<std::pair<int32_t, std::string>> g_Reports;
void Collect(int32_t type, const char* text) { g_Reports.emplace_back(type, text); }

// Starts the two dispatchers for a test and removes them afterwards.
struct Dispatchers {
    EffectHeap heap;
    Dispatchers() {
        QmxCreateCoreDispatcher();
        QmxCreateMomDispatcher();
    }
    ~Dispatchers() {
        QmxDestroyMomDispatcher();
        QmxDestroyCoreDispatcher();
    }
};

TEST(QmxCoreDispatcher, DirectAndChainedRegistrationsMeetAtTheirLimits) {
    Dispatchers d;
    QmxCoreDispatcher* cores = QmxGetCoreDispatcher();
    ASSERT_NE(cores, nullptr);
    EXPECT_EQ(cores->GetTag(), VoMakeTag("QXCD"));
    EXPECT_EQ(QmxCreateCoreDispatcher(), nullptr);  // one only

    EXPECT_EQ(cores->RegisterChained(CoreA, Id<7>), 0);
    EXPECT_EQ(cores->RegisterDirect(CoreA, Id<7>), 1);
    EXPECT_EQ(cores->RegisterDirect(CoreA, Id<8>), 0);
    EXPECT_EQ(cores->RegisterChained(CoreA, Id<8>), 1);
    EXPECT_EQ(cores->RegisterDirect(nullptr, Id<3>), 0);
    EXPECT_EQ(cores->RegisterDirect(CoreA, nullptr), 0);
    // The direct table takes the later factory, the chains keep the first.
    EXPECT_EQ(QmxRegisterCoreDirect(CoreB, Id<7>), 1);
    EXPECT_EQ(QmxRegisterCoreChained(CoreB, Id<8>), 0);
    EXPECT_EQ(QmxFindCore(7), &CoreB);
    EXPECT_EQ(QmxFindCore(8), &CoreA);
    EXPECT_EQ(QmxFindCore(0), nullptr);
    EXPECT_EQ(QmxFindCore(28), nullptr);  // same bucket as 8
}

TEST(QmxMomDispatcher, LimitsDuplicatesAndSharedBuckets) {
    Dispatchers d;
    EXPECT_EQ(QmxGetMomDispatcher()->GetTag(), VoMakeTag("QXMD"));
    EXPECT_EQ(QmxRegisterMomentum(MomA, Id<1299>), 1);
    EXPECT_EQ(QmxRegisterMomentum(MomA, Id<1300>), 1);
    EXPECT_EQ(QmxRegisterMomentum(MomB, Id<1300>), 0);
    EXPECT_EQ(QmxRegisterMomentum(MomB, Id<1320>), 1);  // 1300 and 1320 share a bucket
    EXPECT_EQ(QmxRegisterMomentum(nullptr, Id<5>), 0);
    EXPECT_EQ(QmxGetMomDispatcher()->RegisterDirect(MomA, Id<1300>), 0);
    EXPECT_EQ(QmxGetMomDispatcher()->RegisterChained(MomA, Id<1299>), 0);
    EXPECT_EQ(QmxFindMomentum(1299), &MomA);
    EXPECT_EQ(QmxFindMomentum(1300), &MomA);
    EXPECT_EQ(QmxFindMomentum(1320), &MomB);
}

TEST(QmxMomDispatcher, AMissingTypeIsReportedOnlyWithAnEnvironmentAndACallback) {
    Dispatchers d;
    g_Reports.clear();
    EXPECT_EQ(QmxFindMomentum(5), nullptr);  // no environment
    QmxEnv env;
    g_QmxEnv = &env;
    EXPECT_EQ(QmxFindMomentum(5), nullptr);  // no callback
    EXPECT_TRUE(g_Reports.empty());
    env.SetMessageCallback(Collect);
    EXPECT_EQ(QmxFindMomentum(5), nullptr);
    EXPECT_EQ(QmxFindMomentum(2000), nullptr);
    g_QmxEnv = nullptr;
    ASSERT_EQ(g_Reports.size(), 2u);
    EXPECT_EQ(g_Reports[0].first, 2);
    // The behaviour template with the id right-aligned in four characters.
    EXPECT_NE(g_Reports[0].second.find("    5 "), std::string::npos);
    EXPECT_EQ(g_Reports[0].second.find("{Param1}"), std::string::npos);
    EXPECT_NE(g_Reports[0].second.find("\x83\x82\x81[\x83\x81\x83\x93\x83^\x83\x80"), std::string::npos);
    EXPECT_NE(g_Reports[1].second.find(" 2000 "), std::string::npos);
}

TEST(QmxCoreDispatcher, TheSharedTableLivesFromTheFirstToTheLastDispatcher) {
    EffectHeap heap;
    int32_t before = heap.BytesInUse();
    {
        QmxCoreDispatcher a;
        QmxCoreDispatcher b;
        EXPECT_EQ(QmxCoreDispatcher::GetShareCount(), 2);
        EXPECT_EQ(a.RegisterDirect(CoreA, Id<4>), 1);
        EXPECT_EQ(b.Find(4), &CoreA);  // shared
        EXPECT_EQ(a.RegisterChained(CoreA, Id<40>), 1);
        EXPECT_EQ(b.Find(40), nullptr);  // chains are per object
    }
    EXPECT_EQ(QmxCoreDispatcher::GetSharedTable(), nullptr);
    EXPECT_EQ(heap.BytesInUse(), before);
    QmxCoreDispatcher fresh;
    EXPECT_EQ(fresh.Find(4), nullptr);
}

class Root : public QmxKernelEventTarget {
public:
    uint32_t flags = 0;
    std::vector<int32_t> events;
    int32_t answer = 0;
    uint32_t GetKernelStateFlags() const override { return flags; }
    int32_t PostKernelEvent(int32_t value) override {
        events.push_back(value);
        return answer;
    }
};

TEST(QmxKernelEnv, RegistersOnceAndPostsToRootsWithoutTheSkipBit) {
    EffectHeap heap;
    int32_t before = heap.BytesInUse();
    {
        QmxKernelEnv kernel;
        EXPECT_EQ(kernel.GetTag(), VoMakeTag("QMXE"));
        Root a, b, c;
        a.answer = 11;
        b.answer = 22;
        c.answer = 33;
        EXPECT_EQ(kernel.PostEvent(1), 0);
        kernel.Register(&a);
        kernel.Register(&a);
        kernel.Register(nullptr);
        kernel.Register(&b);
        kernel.Register(&c);
        EXPECT_EQ(kernel.CountRegistered(), 3);
        c.flags = 0x10;
        EXPECT_EQ(kernel.PostEvent(7), 22);  // the last root called
        EXPECT_EQ(a.events, std::vector<int32_t>{7});
        EXPECT_EQ(b.events, std::vector<int32_t>{7});
        EXPECT_TRUE(c.events.empty());
        kernel.Unregister(&b);
        EXPECT_EQ(kernel.PostEvent(8), 11);
        EXPECT_EQ(b.events.size(), 1u);
    }
    EXPECT_EQ(heap.BytesInUse(), before);
}

std::vector<std::vector<float>> g_Notices;
void Handler(int32_t from, float count, int32_t v1, int32_t v2, int32_t v3) {
    g_Notices.push_back({static_cast<float>(from), count, static_cast<float>(v1), static_cast<float>(v2),
                         static_cast<float>(v3)});
}

TEST(QmxSimpleNotice, PostsAreDroppedWithoutAQueueOrHandlerAndFlushInOrder) {
    EffectHeap heap;
    g_Notices.clear();
    EXPECT_EQ(QmxPostSimpleNotice(0, 1, 0.0f, 1, 2, 3), 0);  // no queue object
    QmxSimpleNotice* notice = QmxCreateSimpleNotice();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->GetTag(), VoMakeTag("QMSN"));
    QmxPostSimpleNotice(0, 1, 0.0f, 1, 2, 3);  // no handler 0
    QmxPostSimpleNotice(1, 1, 0.0f, 1, 2, 3);  // no handler 1
    QmxPostSimpleNotice(5, 2, 0.5f, 4, 5, 6);  // joins queue 1 anyway
    EXPECT_EQ(notice->CountQueued(0), 0);
    EXPECT_EQ(notice->CountQueued(1), 1);
    QmxSetSimpleNoticeHandler0(Handler);
    for (int32_t i = 0; i < 3; ++i) QmxPostSimpleNotice(0, i, 1.5f * i, i, i + 1, i + 2);
    QmxFlushSimpleNotices0();
    ASSERT_EQ(g_Notices.size(), 3u);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(g_Notices[i], (std::vector<float>{float(i), 1.5f * i, float(i), float(i + 1), float(i + 2)}));
    EXPECT_EQ(notice->CountQueued(0), 0);
    QmxFlushSimpleNotices1();  // no handler: emptied without calls
    EXPECT_EQ(notice->CountQueued(1), 0);
    EXPECT_EQ(g_Notices.size(), 3u);

    testsupport::LogCapture log;
    QmxPrintSimpleNotice0(1, 2.0f, 3, 4, 5);
    QmxPrintSimpleNotice1(2, 0.25f, -1, 0, 1);
    EXPECT_EQ(log.Text(), "[SNS]From:1, Cnt:2.00, P1:3, P2:4, P3:5\n[SNU]From:2, Cnt:0.25, P1:-1, P2:0, P3:1\n");
    QmxDestroySimpleNotice();
    EXPECT_EQ(QmxGetSimpleNotice(), nullptr);
}

}  // namespace
