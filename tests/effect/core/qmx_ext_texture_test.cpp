#include <gtest/gtest.h>

#include "effect/core/qmx_env.h"
#include "effect/core/qmx_ext_texture.h"
#include "support/effect/effect_heap.h"

namespace {

QmTextureList* List(int n) {
    static int lists[4];
    return reinterpret_cast<QmTextureList*>(&lists[n]);
}

TEST(QmxExtTexture, WithoutEnvironmentOrManager) {
    testsupport::EffectHeap heap;
    EXPECT_EQ(QmxCreateExtTextureManager(), 0);  // no runtime environment
    EXPECT_EQ(QmxRegisterExtTexture(2, 1, List(0), 8, 8), 0);
    EXPECT_EQ(QmxFindExtTexture(2, 1), nullptr);
    EXPECT_EQ(QmxFindExtTexture(4, 0), nullptr);
    uint32_t w = 1, h = 1;
    EXPECT_EQ(QmxGetExtTextureSize(2, 1, &w, &h), 0);
    EXPECT_EQ(QmxUnregisterExtTexture(2, 1), 0);
    EXPECT_EQ(QmxExtTextureReserved(), 0);
    QmxSetExtTexture4(List(0), 1, 1);  // nothing to set
    QmxExtTextureManagerBase base;
    EXPECT_EQ(base.GetSize(2, 1, &w, &h), 0);
    EXPECT_EQ(w, 0u);
    EXPECT_EQ(base.Find(4, 0), nullptr);
}

TEST(QmxExtTexture, KeyedListsAndFixedSlots) {
    testsupport::EffectHeap heap;
    const int32_t before = heap.BytesInUse();
    g_QmxEnv = new QmxEnv();
    ASSERT_EQ(QmxCreateExtTextureManager(), 1);
    const uintptr_t keyA = 0x1000, keyB = 0x2000;
    EXPECT_EQ(QmxRegisterExtTexture(2, keyA, List(0), 256, 128), 1);
    EXPECT_EQ(QmxRegisterExtTexture(2, keyA, List(1), 1, 1), 0);  // the first list stays
    EXPECT_EQ(QmxRegisterExtTexture(4, keyB, List(1), 1, 1), 0);  // only kind 2 registers
    EXPECT_EQ(QmxRegisterExtTexture(2, keyB, List(2), 64, 32), 1);
    EXPECT_EQ(QmxFindExtTexture(2, keyA), List(0));
    uint32_t w = 0, h = 0;
    EXPECT_EQ(QmxGetExtTextureSize(2, keyA, &w, &h), 1);
    EXPECT_EQ(w, 256u);
    EXPECT_EQ(h, 128u);
    EXPECT_EQ(QmxGetExtTextureSize(2, 0x3000, &w, &h), 0);
    EXPECT_EQ(QmxGetExtTextureSize(2, keyA, nullptr, &h), 0);
    for (int32_t kind : {0, 1, 3, 6}) {
        EXPECT_EQ(QmxFindExtTexture(kind, keyA), nullptr) << kind;
        EXPECT_EQ(QmxGetExtTextureSize(kind, keyA, &w, &h), 1);
        EXPECT_EQ(w, 0u);
    }

    QmxSetExtTexture4(List(3), 512, 512);
    QmxSetExtTexture5(List(1), 1024, 1024);
    EXPECT_EQ(QmxFindExtTexture(4, 12345), List(3));  // the key is ignored
    EXPECT_EQ(QmxFindExtTexture(5, 0), List(1));
    EXPECT_EQ(QmxGetExtTextureSize(5, 0, &w, &h), 1);
    EXPECT_EQ(w, 1024u);

    EXPECT_EQ(QmxUnregisterExtTexture(2, keyA), 1);
    EXPECT_EQ(QmxUnregisterExtTexture(2, keyA), 0);
    EXPECT_EQ(QmxFindExtTexture(2, keyA), nullptr);
    EXPECT_EQ(QmxFindExtTexture(2, keyB), List(2));
    EXPECT_EQ(QmxRegisterExtTexture(2, keyA, List(1), 2, 2), 1);  // appended after B
    EXPECT_EQ(QmxFindExtTexture(2, keyA), List(1));

    QmxDestroyExtTextureManager();
    QmxSetExtTexture4(List(0), 1, 1);  // the manager is gone: nothing to set
    EXPECT_EQ(QmxFindExtTexture(4, 0), nullptr);
    g_QmxEnv->DeleteThis(1);
    g_QmxEnv = nullptr;
    EXPECT_EQ(heap.BytesInUse(), before);
}

}  // namespace
