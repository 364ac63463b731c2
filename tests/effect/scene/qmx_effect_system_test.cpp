#include <gtest/gtest.h>

#include <string>

#include "effect/behaviour/qmx_collision_system.h"
#include "effect/core/draw/qmx_std_callback.h"
#include "effect/core/qmx_data_transfer.h"
#include "effect/core/qmx_env.h"
#include "effect/core/qmx_esc_dispatcher.h"
#include "effect/core/qmx_heap.h"
#include "effect/core/qmx_kernel.h"
#include "effect/scene/qmx_cores.h"
#include "effect/scene/qmx_effect_system.h"
#include "effect/scene/qmx_qdt_dispatcher.h"
#include "support/effect/effect_heap.h"
#include "support/effect/log_capture.h"

using testsupport::EffectHeap;

namespace {

uintptr_t Address(const void* p) { return reinterpret_cast<uintptr_t>(p); }

TEST(QmxEffectSystem, StartMakesTheObjectsInOrderAndEndRemovesThem) {
    EffectHeap heap(1u << 20, 32, /*install=*/false);
    QmxSetMainHeap(&heap.Heap());
    QmxEffectSystem_Start();
    ASSERT_TRUE(QmxEffectSystem_IsStarted());
    QmxEnv* env = g_QmxEnv;
    ASSERT_NE(env, nullptr);
    EXPECT_EQ(QmxGetWorkHeap(), &heap.Heap());  // roles settled
    EXPECT_EQ(env->GetTag(), VoMakeTag("QMSB"));
    ASSERT_NE(g_QmxKernelEnv, nullptr);
    EXPECT_EQ(g_QmxScriptKernelEnv, g_QmxKernelEnv);
    EXPECT_EQ(g_QmxKernelEnv->GetTag(), VoMakeTag("QMXE"));
    EXPECT_EQ(QmxGetDataTransfer()->GetTag(), VoMakeTag("QDTB"));
    EXPECT_EQ(QmxGetCoreDispatcher()->GetTag(), VoMakeTag("QXCD"));
    EXPECT_EQ(QmxGetEscDispatcher()->GetTag(), VoMakeTag("QXED"));
    EXPECT_EQ(QmxGetMomDispatcher()->GetTag(), VoMakeTag("QXMD"));
    EXPECT_EQ(QmxQdtDispatcher_Get()->GetTag(), VoMakeTag("QXSD"));
    // The collision and cursor behaviours' registry and world 0.
    EXPECT_NE(QmxGetStdCallback(), nullptr);
    EXPECT_NE(QmxCollisionWorldGet(0), nullptr);
    EXPECT_EQ(QmxCollisionWorldGet(1), nullptr);
    // Made one after another from a fresh heap that hands out its area in one direction, so their
    // addresses run in creation order.
    const void* order[] = {env, g_QmxKernelEnv, QmxGetDataTransfer(), QmxGetCoreDispatcher(), QmxGetEscDispatcher(),
                           QmxGetMomDispatcher(), QmxQdtDispatcher_Get()};
    bool down = Address(order[1]) < Address(order[0]);
    for (size_t i = 1; i < std::size(order); ++i)
        EXPECT_EQ(Address(order[i]) < Address(order[i - 1]), down) << i;
    // The six built-in cores, ids 0 and 1 empty.
    EXPECT_EQ(QmxFindCore(0), nullptr);
    EXPECT_EQ(QmxFindCore(1), nullptr);
    EXPECT_EQ(QmxFindCore(2), &CorForester_Create);
    EXPECT_EQ(QmxFindCore(5), &CorCoding_Create);
    EXPECT_EQ(QmxFindCore(6), &CorFeelRoot_Create);
    EXPECT_EQ(QmxFindCore(7), &CorFeel_Create);

    int stack = 0, other = 0;
    EXPECT_EQ(QmxRegisterTransferByName(&stack, "XWG20_MATRIX_STACK", 0, 0), 1);
    EXPECT_EQ(QmxRegisterTransferByName(&other, "XWG20_MATRIX_STACK", 0, 0), 0);
    EXPECT_EQ(QmxFindTransferByName("XWG20_MATRIX_STACK", nullptr, nullptr), &stack);

    QmxEffectSystem_Start();  // once per opening
    EXPECT_EQ(g_QmxEnv, env);

    void* leak = QmxWorkAlloc(40, 0, "leak.cpp", 12);
    ASSERT_NE(leak, nullptr);
    testsupport::LogCapture log;
    QmxEffectSystem_End();
    EXPECT_FALSE(QmxEffectSystem_IsStarted());
    EXPECT_EQ(g_QmxEnv, nullptr);
    EXPECT_EQ(g_QmxKernelEnv, nullptr);
    EXPECT_EQ(g_QmxScriptKernelEnv, nullptr);
    EXPECT_EQ(QmxGetDataTransfer(), nullptr);
    EXPECT_EQ(QmxGetCoreDispatcher(), nullptr);
    EXPECT_EQ(QmxGetEscDispatcher(), nullptr);
    EXPECT_EQ(QmxGetMomDispatcher(), nullptr);
    EXPECT_EQ(QmxQdtDispatcher_Get(), nullptr);
    EXPECT_EQ(QmxGetStdCallback(), nullptr);
    EXPECT_EQ(QmxCollisionWorldGet(0), nullptr);
    EXPECT_EQ(QmxGetMainHeap(), nullptr);  // roles released
    // The release dumps what was left: only the leaked block.
    EXPECT_NE(log.Text().find("leak.cpp(12):"), std::string::npos);
    std::string dump = log.Text();
    EXPECT_EQ(dump.find("Adr="), dump.rfind("Adr=")) << dump;
    EXPECT_EQ(heap.Heap().Free(leak) < 0, true);
    EXPECT_EQ(heap.BytesInUse(), 0);
    QmxEffectSystem_End();  // nothing when stopped
}

// A render environment's draw pass makes its own runtime environment current and clears the
// pointer when it is destroyed, before the runtime ends: the end still frees the environment the
// start made, and the heap dump lists nothing.
TEST(QmxEffectSystem, EndFreesItsEnvironmentWhicheverIsCurrent) {
    EffectHeap heap(1u << 20, 32, /*install=*/false);
    QmxSetMainHeap(&heap.Heap());
    QmxEffectSystem_Start();
    ASSERT_NE(g_QmxEnv, nullptr);
    auto* drawn = new QmxEnv(-1, QMX_DEFAULT_LIGHT_COUNT);
    g_QmxEnv = drawn;
    drawn->DeleteThis(1);
    g_QmxEnv = nullptr;
    testsupport::LogCapture log;
    QmxEffectSystem_End();
    const std::string dump = log.Text();
    EXPECT_EQ(dump.find("Adr="), std::string::npos) << dump;
    EXPECT_EQ(dump.find("Addr="), std::string::npos) << dump;
    EXPECT_EQ(heap.BytesInUse(), 0);
}

QmxQuimbel* NodeA(QmxQuimbel*, QmxQdtDataControl*, const void*, const void*) { return nullptr; }
QmxQuimbel* NodeB(QmxQuimbel*, QmxQdtDataControl*, const void*, const void*) { return nullptr; }
template <uint32_t N>
uint32_t Id() { return N; }

TEST(QmxQdtDispatcher, ArrayAndHashMeetAt2500AndMissesAreReported) {
    EffectHeap heap;
    EXPECT_EQ(QmxQdtDispatcher::Register(NodeA, Id<2>), 0);  // no dispatcher
    QmxQdtDispatcher* nodes = QmxQdtDispatcher_Create();
    ASSERT_NE(nodes, nullptr);
    EXPECT_EQ(QmxQdtDispatcher_Create(), nodes);
    EXPECT_EQ(QmxQdtDispatcher::Register(NodeA, Id<2499>), 1);
    EXPECT_EQ(QmxQdtDispatcher::Register(NodeA, Id<2500>), 1);
    EXPECT_EQ(QmxQdtDispatcher::Register(NodeB, Id<2500>), 0);
    EXPECT_EQ(QmxQdtDispatcher::Register(NodeB, Id<800>), 1);
    EXPECT_EQ(QmxQdtDispatcher::Register(NodeA, Id<800>), 1);  // the second of one id wins in the array
    EXPECT_EQ(nodes->RegisterInArray(NodeA, Id<2500>), 0);
    EXPECT_EQ(nodes->RegisterInHash(NodeA, Id<2499>), 0);
    EXPECT_EQ(QmxQdtDispatcher_Lookup(2499), &NodeA);
    EXPECT_EQ(QmxQdtDispatcher_Lookup(2500), &NodeA);
    EXPECT_EQ(QmxQdtDispatcher_Lookup(800), &NodeA);

    QmxEnv env;
    g_QmxEnv = &env;
    static std::string text;
    static int32_t type = 0;
    env.SetMessageCallback([](int32_t t, const char* m) {
        type = t;
        text = m;
    });
    EXPECT_EQ(QmxQdtDispatcher_Lookup(2520), nullptr);
    g_QmxEnv = nullptr;
    EXPECT_EQ(type, 1);
    EXPECT_NE(text.find(" 2520 "), std::string::npos);

    QmxQdtDispatcher_Destroy();
    EXPECT_EQ(QmxQdtDispatcher::GetSharedTable(), nullptr);
    QmxQdtDispatcher_Create();
    EXPECT_EQ(QmxQdtDispatcher_Lookup(2499), nullptr);  // a fresh, empty array
    QmxQdtDispatcher_Destroy();
}

TEST(QmxCores, BuiltInCoresCarryTheirTypesAndTagsAndFailWithoutANode) {
    EffectHeap heap;
    struct Case {
        QmxCore* (*create)(QmxQuimbel*, int32_t, int32_t, int32_t);
        uint32_t type;
        uint32_t tag;
    };
    const Case cases[] = {{CorForester_Create, 2, VoMakeTag("FEST")},     {CorArbiter_Create, 3, VoMakeTag("FEST")},
                          {CorForesterRoot_Create, 4, VoMakeTag("FSTR")}, {CorCoding_Create, 5, VoMakeTag("FSTC")},
                          {CorFeelRoot_Create, 6, VoMakeTag("PFFR")},     {CorFeel_Create, 7, VoMakeTag("PFFS")}};
    for (const Case& c : cases) {
        QmxCore* core = c.create(nullptr, 1, -1, 0);
        ASSERT_NE(core, nullptr) << c.type;
        EXPECT_EQ(core->GetType(), c.type);
        EXPECT_EQ(core->GetTag(), c.tag) << c.type;
        EXPECT_TRUE(core->IsFailed()) << c.type;
        EXPECT_EQ(core->GetDataValue(), 1);
        EXPECT_EQ(core->IsTimeUp(), 0);
        EXPECT_EQ(core->MakeChildren(-1, 1, 1, -1, -1), nullptr);
        core->DeleteThis(1);
    }
    EXPECT_EQ(heap.BytesInUse(), 0);
}

}  // namespace
