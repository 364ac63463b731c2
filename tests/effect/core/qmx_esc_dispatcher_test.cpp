#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effect/core/qmx_env.h"
#include "effect/core/qmx_esc_dispatcher.h"
#include "effect/core/qmx_essence.h"
#include "effect/core/qmx_qdt_layout.h"
#include "support/effect/effect_heap.h"

namespace {

// Creators that answer per call from a script and record who was asked.
std::vector<std::string> g_Asked;
int g_Token[4];

void* Make(const char* who, int index, bool succeed) {
    g_Asked.push_back(who);
    return succeed ? &g_Token[index] : nullptr;
}
bool g_OverrideAAnswers = true;
bool g_OverrideBAnswers = true;
void* BaseCreate(void*, uint32_t, const char*) { return Make("base", 0, true); }
void* OverrideA(void*, uint32_t, const char*) { return Make("A", 1, g_OverrideAAnswers); }
void* OverrideB(void*, uint32_t, const char*) { return Make("B", 2, g_OverrideBAnswers); }
void* Nothing(void*, uint32_t, const char*) { return Make("none", 3, false); }
int32_t ReleaseBase(void*, void*, uint32_t, const char*) { return 0; }
int32_t ReleaseA(void*, void*, uint32_t, const char*) { return 1; }
int32_t ReleaseB(void*, void*, uint32_t, const char*) { return 2; }

class PlainEssence : public QmxEssence {
public:
    using QmxEssence::QmxEssence;
    uint32_t GetType() const override { return 1006; }
};
int g_FactoryCalls = 0;
QmxEssence* MakeEssence(QmxQdtDataControl* control, const QmxQdtEssenceRecord* record) {
    ++g_FactoryCalls;
    return new PlainEssence(control, record);
}
QmxEssence* RefuseEssence(QmxQdtDataControl*, const QmxQdtEssenceRecord*) {
    ++g_FactoryCalls;
    return nullptr;
}
uint32_t Type300() { return 300; }
uint32_t Type320() { return 320; }  // the same bucket as 300
uint32_t Type1006() { return 1006; }

struct DispatcherFixture {
    testsupport::EffectHeap heap;
    QmxEnv* env = new QmxEnv();
    QmxEscDispatcher* dispatcher;
    static inline std::vector<std::pair<int32_t, std::string>> reports;
    DispatcherFixture() {
        g_QmxEnv = env;
        reports.clear();
        env->SetMessageCallback([](int32_t type, const char* text) { reports.emplace_back(type, text); });
        g_Asked.clear();
        g_OverrideAAnswers = g_OverrideBAnswers = true;
        dispatcher = QmxCreateEscDispatcher();
    }
    ~DispatcherFixture() {
        QmxDestroyEscDispatcher();
        g_QmxEnv = nullptr;
        env->DeleteThis(1);
    }
};

TEST(QmxEscDispatcher, RegistrationAndOverrideOrder) {
    DispatcherFixture f;
    QmxEscDispatcher& d = *f.dispatcher;
    EXPECT_EQ(QmxCreateEscDispatcher(), &d);  // one global dispatcher
    EXPECT_EQ(d.Register(nullptr, Type300, BaseCreate, ReleaseBase), 0);
    EXPECT_EQ(d.Register(MakeEssence, nullptr, BaseCreate, ReleaseBase), 0);
    ASSERT_EQ(QmxRegisterEssence(MakeEssence, Type300, Nothing, nullptr), 1);
    ASSERT_EQ(d.Register(MakeEssence, Type300, BaseCreate, ReleaseBase), 1);  // replaces the base set
    ASSERT_EQ(d.Register(MakeEssence, Type320, Nothing, nullptr), 1);

    QmxEscRelease release = nullptr;
    EXPECT_EQ(d.CreateObject(300, nullptr, 0, "x", &release), &g_Token[0]);
    EXPECT_EQ(release, ReleaseBase);
    EXPECT_EQ(g_Asked, std::vector<std::string>{"base"});

    // The latest override is preferred at registration.
    ASSERT_EQ(QmxRegisterEssenceOverride(MakeEssence, Type300, OverrideA, ReleaseA), 1);
    ASSERT_EQ(d.RegisterOverride(MakeEssence, Type300, OverrideB, ReleaseB), 1);
    struct Step {
        bool aAnswers, bAnswers;
        std::vector<std::string> asked;
        int token;
        QmxEscRelease release;
    };
    const Step steps[] = {
        {true, true, {"B"}, 2, ReleaseB},
        // B refuses: the overrides in list order, A answers and becomes preferred.
        {true, false, {"B", "A"}, 1, ReleaseA},
        {true, true, {"A"}, 1, ReleaseA},
        // Every override refuses: the base creator.
        {false, false, {"A", "A", "B", "base"}, 0, ReleaseBase},
    };
    for (const Step& s : steps) {
        g_Asked.clear();
        g_OverrideAAnswers = s.aAnswers;
        g_OverrideBAnswers = s.bAnswers;
        EXPECT_EQ(d.CreateObject(300, nullptr, 0, nullptr, &release), &g_Token[s.token]);
        EXPECT_EQ(g_Asked, s.asked);
        EXPECT_EQ(release, s.release);
    }
    EXPECT_TRUE(f.reports.empty());
}

TEST(QmxEscDispatcher, MissingTypesAreReportedAsType3) {
    DispatcherFixture f;
    QmxEscDispatcher& d = *f.dispatcher;
    ASSERT_EQ(d.Register(MakeEssence, Type320, Nothing, nullptr), 1);
    QmxEscRelease release = ReleaseA;
    EXPECT_EQ(d.CreateObject(777, nullptr, 0, nullptr, &release), nullptr);
    EXPECT_EQ(release, nullptr);
    EXPECT_EQ(d.CreateObject(320, nullptr, 0, nullptr, &release), nullptr);  // its creator made nothing
    ASSERT_EQ(f.reports.size(), 2u);
    EXPECT_EQ(f.reports[0].first, QMX_REPORT_ESSENCE);
    EXPECT_NE(f.reports[0].second.find(" 777"), std::string::npos);
    EXPECT_NE(f.reports[1].second.find(" 320"), std::string::npos);
}

TEST(QmxEscDispatcher, CreateEssenceSetsTheOwnerAndKeepsTheOverrideThatWorked) {
    DispatcherFixture f;
    QmxEscDispatcher& d = *f.dispatcher;
    QmxQdtEssenceRecord record{};
    record.typeId = 1006;
    ASSERT_EQ(d.Register(RefuseEssence, Type1006, nullptr, nullptr), 1);
    g_FactoryCalls = 0;
    EXPECT_EQ(d.CreateEssence(nullptr, nullptr, &record), nullptr);
    EXPECT_EQ(f.reports.size(), 1u);
    ASSERT_EQ(d.RegisterOverride(MakeEssence, Type1006, nullptr, nullptr), 1);
    ASSERT_EQ(d.RegisterOverride(RefuseEssence, Type1006, nullptr, nullptr), 1);
    auto* owner = reinterpret_cast<QmxQuimbel*>(&g_Token[3]);
    g_FactoryCalls = 0;
    QmxEssence* essence = d.CreateEssence(owner, nullptr, &record);
    ASSERT_NE(essence, nullptr);
    EXPECT_EQ(g_FactoryCalls, 2);  // the preferred set refuses, the first override works, no base call
    EXPECT_EQ(essence->GetOwner(), owner);
    EXPECT_EQ(essence->GetRecord(), &record);
    essence->DeleteThis(1);
    g_FactoryCalls = 0;
    essence = d.CreateEssence(owner, nullptr, &record);
    ASSERT_NE(essence, nullptr);
    EXPECT_EQ(g_FactoryCalls, 1);  // the override that worked is now preferred
    essence->DeleteThis(1);
}

TEST(QmxEssence, ItemsOfTheRecord) {
    testsupport::EffectHeap heap;
    QmxQdtItem* items = static_cast<QmxQdtItem*>(QmxWorkAlloc(2 * sizeof(QmxQdtItem), 4, __FILE__, __LINE__));
    items[0] = {0, 10};
    items[1] = {1, -1};
    QmxQdtEssenceRecord record{};
    record.items.set(items);
    record.itemCount = 2;
    PlainEssence essence(nullptr, &record);
    PlainEssence empty(nullptr, nullptr);
    EXPECT_EQ(essence.GetItemCount(), 2u);
    EXPECT_EQ(essence.SelectItem(1, 0), 2u);
    EXPECT_EQ(essence.GetCurrentItem(), 1u);
    EXPECT_EQ(essence.SelectItem(2, 0), 2u);  // equal to the count: unchanged
    EXPECT_EQ(essence.GetCurrentItem(), 1u);
    EXPECT_EQ(essence.GetItemResourceId(0), 10);
    EXPECT_EQ(essence.GetItemResourceId(2), -1);
    EXPECT_EQ(empty.GetItemCount(), 0u);
    EXPECT_EQ(empty.GetItemResourceId(0), -1);
    EXPECT_EQ(essence.GetElement(1, 0), nullptr);
    EXPECT_EQ(essence.GetItemData(-1), nullptr);  // no data control
    EXPECT_EQ(essence.Reserved(), 0);
    QmxWorkFree(items, __FILE__, __LINE__);
}

}  // namespace
