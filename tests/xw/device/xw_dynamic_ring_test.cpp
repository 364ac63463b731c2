#include "xw/device/xw_dynamic_ring.h"
#include "xw_device_fixture.h"

namespace {

using xwtest::RecordingDeviceTest;

class RingTest : public RecordingDeviceTest {
protected:
    void SetUp() override {
        RecordingDeviceTest::SetUp();
        ASSERT_EQ(m_Device->CreateVertexBuffer(kSize, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT,
                                               &m_Buffer, nullptr),
                  D3D_OK);
        xwSetDynamicVertexBuffer(m_Buffer, kSize);
    }
    void TearDown() override {
        xwResetDynamicVertexBuffer();
        m_Buffer->Release();
        RecordingDeviceTest::TearDown();
    }

    static constexpr uint32_t kSize = 100;
    IDirect3DVertexBuffer9* m_Buffer = nullptr;
};

TEST_F(RingTest, ExactFitAppendsAndOneByteMoreWrapsWithDiscard) {
    void* data = nullptr;
    EXPECT_EQ(xwLockDynamicVertices(&data, 60), D3DLOCK_NOOVERWRITE);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(xwGetDynamicVertexOffset(), 0u);
    xwUnlockDynamicVertices();

    // 40 bytes are left: a lock of exactly 40 fits behind the first.
    EXPECT_EQ(xwLockDynamicVertices(&data, 40), D3DLOCK_NOOVERWRITE);
    EXPECT_EQ(xwGetDynamicVertexOffset(), 60u);
    EXPECT_EQ(m_Buffer->LastLockOffset(), 60u);
    EXPECT_EQ(m_Buffer->LastLockFlags(), D3DLOCK_NOOVERWRITE);
    xwUnlockDynamicVertices();

    EXPECT_EQ(xwLockDynamicVertices(&data, 1), D3DLOCK_DISCARD);
    EXPECT_EQ(xwGetDynamicVertexOffset(), 0u);
    EXPECT_EQ(m_Buffer->LastLockFlags(), D3DLOCK_DISCARD);
    xwUnlockDynamicVertices();
}

TEST_F(RingTest, OneByteMoreThanLeftWraps) {
    void* data = nullptr;
    xwLockDynamicVertices(&data, 60);
    xwUnlockDynamicVertices();
    EXPECT_EQ(xwLockDynamicVertices(&data, 41), D3DLOCK_DISCARD);
    EXPECT_EQ(xwGetDynamicVertexOffset(), 0u);
    EXPECT_EQ(m_Buffer->LastLockSize(), 41u);
    xwUnlockDynamicVertices();
    // The cursor continues after the wrapped lock.
    EXPECT_EQ(xwLockDynamicVertices(&data, 10), D3DLOCK_NOOVERWRITE);
    EXPECT_EQ(xwGetDynamicVertexOffset(), 41u);
    xwUnlockDynamicVertices();
}

TEST_F(RingTest, RequestLargerThanTheRingIsRefused) {
    void* data = nullptr;
    xwLockDynamicVertices(&data, 60);
    xwUnlockDynamicVertices();
    data = reinterpret_cast<void*>(1);
    xwLockDynamicVertices(&data, kSize + 1);
    EXPECT_EQ(data, nullptr);
    EXPECT_FALSE(m_Buffer->IsLocked());
    // The refusal keeps the cursor: the next lock appends behind this frame's 60 bytes, and the
    // one after that wraps with a discard instead of writing over them.
    EXPECT_EQ(xwLockDynamicVertices(&data, 20), D3DLOCK_NOOVERWRITE);
    EXPECT_EQ(xwGetDynamicVertexOffset(), 60u);
    EXPECT_EQ(m_Buffer->LastLockOffset(), 60u);
    xwUnlockDynamicVertices();
    EXPECT_EQ(xwLockDynamicVertices(&data, 30), D3DLOCK_DISCARD);
    EXPECT_EQ(xwGetDynamicVertexOffset(), 0u);
    xwUnlockDynamicVertices();

    xwResetDynamicVertexBuffer();
    xwLockDynamicVertices(&data, 4);
    EXPECT_EQ(data, nullptr);
}

}  // namespace
