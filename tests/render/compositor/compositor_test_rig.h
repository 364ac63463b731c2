// The compositor tests' rig: a channel registry that hands out marker textures (colour and depth
// told apart), a task tree for the manager, fake techniques of one pass per chosen channel built
// through the factory table, and the event log they write.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/display_mode.h"
#include "framework/task/ml_task.h"
#include "framework/task/ml_task_system.h"
#include "render/compositor/compositor_factory.h"
#include "render/compositor/compositor_mgr.h"
#include "support/framework/print_capture.h"
#include "support/render/recording_render.h"
#include "support/render/test_composition.h"
#include "support/scenegfx/layer_fixture.h"

namespace compositortest {

// Never dereferenced: tests only compare them.
inline KaTextureSurface* ColourMarker(int32_t channel) {
    // Channels lie 16 apart and depth markers sit 8 above colour markers, so no two markers
    // coincide: channel 1 has colour 0x100010 and depth 0x100018, and channel 2 starts at
    // 0x100020.
    return reinterpret_cast<KaTextureSurface*>(static_cast<uintptr_t>(0x100000 + channel * 16));
}
inline KaTextureSurface* DepthMarker(int32_t channel) {
    return reinterpret_cast<KaTextureSurface*>(static_cast<uintptr_t>(0x100008 + channel * 16));
}

class MarkerRenderChannels : public testsupport::RecordingRenderChannels {
public:
    // Colour markers go into the base class's texture table, while depth markers are computed on
    // request by the override below.
    MarkerRenderChannels() {
        for (int32_t channel = 0; channel < kRenderChannelCount; ++channel) textures[channel] = ColourMarker(channel);
    }
    KaTextureSurface* GetDepthTexture(int32_t channel) override { return DepthMarker(channel); }
};

inline std::vector<std::string>& Events() {
    // A static local in an inline function is one object for the whole program, so the fakes and
    // the tests use the same log. It also carries over between tests, so SetUp clears it.
    static std::vector<std::string> events;
    return events;
}

// Output channels of the fake technique of each type (one pass per channel).
inline std::array<std::vector<int32_t>, kCompositionTechniqueTypes>& FakeChannels() {
    // Kept outside the techniques because a factory receives nothing but the manager. Each fake
    // looks up its channels here by its type when it builds its passes.
    static std::array<std::vector<int32_t>, kCompositionTechniqueTypes> channels;
    return channels;
}

// A technique that logs its calls and otherwise runs the base class code, except in Draw, which
// only logs. The passes of a fake therefore never draw through it.
class FakeTechnique : public CompositionTechnique {
public:
    FakeTechnique(CompositorManager* manager, int32_t type) : CompositionTechnique(manager, type) {}
    // The type is still readable here, because the base part is destroyed only after this body.
    ~FakeTechnique() override { Events().push_back("delete " + std::to_string(GetType())); }
    void Init() override {
        ++initCount;
        CompositionTechnique::Init();
    }
    void Update() override {
        Events().push_back("update " + std::to_string(GetType()));
        CompositionTechnique::Update();
    }
    void Draw() override { Events().push_back("draw " + std::to_string(GetType())); }
    void Release() override {
        Events().push_back("release " + std::to_string(GetType()));
        CompositionTechnique::Release();
    }
    int32_t initCount = 0;

protected:
    void BuildPasses() override {
        int32_t id = 0;
        // The type is used as an index without a check, so it must be 0 to 14. An empty channel
        // list gives a technique without passes.
        for (int32_t channel : FakeChannels()[static_cast<size_t>(GetType())]) {
            auto* pass = new testsupport::TestCompositionPass(this, id++);
            pass->SetTarget(channel, -1, 16, 8);
            AddPass(pass, -1);
        }
    }
};

// The type is fixed at compile time, which gives each type its own plain function to put in the
// factory table.
template <int32_t Type>
CompositionTechnique* MakeFakeTechnique(CompositorManager* manager) {
    return new FakeTechnique(manager, Type);
}

// Entry i must build type i, because UseFake picks the entry by type.
inline constexpr CompositionTechniqueFactory kFakeFactories[kCompositionTechniqueTypes] = {
    MakeFakeTechnique<0>,  MakeFakeTechnique<1>,  MakeFakeTechnique<2>,  MakeFakeTechnique<3>,
    MakeFakeTechnique<4>,  MakeFakeTechnique<5>,  MakeFakeTechnique<6>,  MakeFakeTechnique<7>,
    MakeFakeTechnique<8>,  MakeFakeTechnique<9>,  MakeFakeTechnique<10>, MakeFakeTechnique<11>,
    MakeFakeTechnique<12>, MakeFakeTechnique<13>, MakeFakeTechnique<14>,
};

// The registered classes are put back at tear-down; display mode 0 (320 x 240) unless a test
// picks another before creating the manager.
class CompositorTest : public ::testing::Test {
protected:
    void SetUp() override {
        App_ResetDisplayModeForTest();
        // Saves the registered factories before a test can replace them, so that TearDown can
        // restore them.
        for (int32_t type = 0; type < kCompositionTechniqueTypes; ++type)
            m_SavedFactories[static_cast<size_t>(type)] = CompositorFactory_Find(type);
        for (auto& channels : FakeChannels()) channels.clear();
        Events().clear();
        m_Session = std::make_unique<testsupport::LayerSession>(4, 4);
        ASSERT_TRUE(m_Session->Started());
        m_Channels = std::make_unique<MarkerRenderChannels>();
        m_Root = new MlTask(&m_Tasks);
    }
    // The manager goes first, while the channel registry it releases its targets through still
    // exists. The task roots are then killed and cleaned up, and the registry goes before the
    // layer session it was created after.
    void TearDown() override {
        if (CompositorManager* manager = CompositorMgr_Get()) delete manager;
        for (int32_t type = 0; type < kCompositionTechniqueTypes; ++type)
            CompositorFactory_Replace(type, m_SavedFactories[static_cast<size_t>(type)]);
        m_Tasks.KillRoots();
        m_Tasks.RunCleanUp();
        m_Channels.reset();
        m_Session.reset();
        App_ResetDisplayModeForTest();
    }
    // Fakes for the given types, each with one pass per channel.
    void UseFake(int32_t type, std::vector<int32_t> channels) {
        // Both the channels and the factory must be in place before AddTechnique. A later call
        // changes only techniques created from then on.
        FakeChannels()[static_cast<size_t>(type)] = std::move(channels);
        CompositorFactory_Replace(type, kFakeFactories[type]);
    }
    CompositorManager* Create() {
        testsupport::PrintCapture quiet;
        return CompositorMgr_Create(m_Root);
    }
    // Adds (quietly: the fakes' passes have no shader sources) in order.
    void Add(CompositorManager* manager, std::initializer_list<int32_t> types) {
        testsupport::PrintCapture quiet;
        for (int32_t type : types) manager->AddTechnique(type, -1);
    }
    static FakeTechnique* Fake(CompositorManager* manager, int32_t type) {
        // Gives null when the type is not listed or its technique is not a fake. Most tests use
        // the result unchecked, so the type must have been added first.
        return dynamic_cast<FakeTechnique*>(manager->FindTechnique(type));
    }
    static std::vector<int32_t> Types(const CompositorManager* manager) {
        std::vector<int32_t> types;
        for (int32_t i = 0; i < manager->GetTechniqueCount(); ++i) types.push_back(manager->GetTechniqueAt(i)->GetType());
        return types;
    }

    MlTaskSystem m_Tasks;
    MlTask* m_Root = nullptr;
    std::unique_ptr<testsupport::LayerSession> m_Session;
    std::unique_ptr<MarkerRenderChannels> m_Channels;
    // Indexed by type. A null entry is restored as null, leaving that type without a class as
    // before.
    CompositionTechniqueFactory m_SavedFactories[kCompositionTechniqueTypes] = {};
};

}  // namespace compositortest
