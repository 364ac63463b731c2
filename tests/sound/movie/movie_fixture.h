// What the movie tests share: a server over the kit at 60 Hz with the kit's messages captured,
// and a control whose display and work are recorded instead of drawn.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "framework/memory/vo_memory.h"
#include "platform/cri/cri_kit.h"
#include "sound/movie/ml_sfd_control.h"
#include "sound/movie/ml_sfd_server.h"
#include "support/framework/print_capture.h"
#include "support/scenegfx/draw_fixture.h"

namespace movietest {

inline std::vector<std::string>& KitErrors() {
    static std::vector<std::string> errors;
    return errors;
}

class ServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        KitErrors().clear();
        ADXERR_SetCallback([](void*, const char* m) { KitErrors().emplace_back(m); }, nullptr);
        testsupport::PrintCapture banner;
        ASSERT_EQ(MlSfdServer_Create(60.0f, 1), 1);
    }
    void TearDown() override {
        MlSfdServer_Destroy();
        ADXERR_SetCallback(nullptr, nullptr);
    }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) MlSfdServer_Frame();
    }
};

// A movie server over the scene layer's drawing fixture, for the tests that need textures.
class LayerServerTest : public testsupport::LayerDrawTest {
protected:
    void SetUp() override {
        LayerDrawTest::SetUp();
        testsupport::PrintCapture banner;
        ASSERT_EQ(MlSfdServer_Create(60.0f, 1), 1);
    }
    void TearDown() override {
        MlSfdServer_Destroy();
        LayerDrawTest::TearDown();
    }
};

// A control whose frames and work are counted: the display and the work memory are the
// subclasses' business, so the control is tested through these.
class RecordingControl : public MlSfdControl {
public:
    ~RecordingControl() override { TearDownPlayer(); }
    void ReleaseFrameResources() override { ++releases; }
    int32_t CreateFrameResources() override {
        ++creates;
        return createResult;
    }
    void OnFrame(MWPLY, const MwsfdFrmObj* frame) override {
        frames.push_back(frame->fno);
        lumas.push_back(frame->bufadr[0]);
    }
    int32_t NeedsKitAllocator(int32_t) override { return kitAllocator; }
    void* AllocWork(int32_t size, int32_t alignment) override {
        sizes.push_back(size);
        ++liveBlocks;
        return VoMemAllocAligned(size_t(size), uint32_t(alignment));
    }
    void FreeWork(void* address) override {
        --liveBlocks;
        VoMemFree(address);
    }

    int32_t releases = 0, creates = 0, createResult = 1, kitAllocator = 0, liveBlocks = 0;
    std::vector<int32_t> frames, sizes;
    std::vector<int32_t> lumas;
};

inline MlSfdStartParam PlaneParams() {
    MlSfdStartParam p{};
    p.maxBitRate = 30 * 1024 * 1024;
    p.framePoolCount = 5;
    p.maxStreamCount = 1;
    p.compositionMode = 17;
    p.bufferFormat = 3;
    p.soundType = 0;
    p.fileType = 1;
    p.maxWidth = 320;
    p.maxHeight = 240;
    return p;
}

}  // namespace movietest
