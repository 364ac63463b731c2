// A composition pass and technique for tests: the pass appends the textures it is given and
// counts its input setups; the technique builds passes from a list of targets.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "render/compositor/composition_pass.h"
#include "render/compositor/composition_technique.h"

namespace testsupport {

// Makes the base class's hooks observable: each one bumps a counter that a test can compare before
// and after a step.
class TestCompositionPass : public CompositionPass {
public:
    TestCompositionPass(CompositionTechnique* technique, int32_t passId) : CompositionPass(technique, passId) {}

    std::vector<KaTextureSurface*> inputTextures;
    int32_t setupCount = 0;
    int32_t initializedCount = 0;

protected:
    // One call counts once however many textures are listed: with two in inputTextures, setupCount
    // rises by 1 and AddInput runs twice. The list is kept, so a later call adds the same textures
    // again.
    void SetupInputs() override {
        ++setupCount;
        for (KaTextureSurface* texture : inputTextures) AddInput(texture);
    }
    void OnInitialized() override { ++initializedCount; }
};

struct TestPassTarget {
    int32_t passId;
    int32_t channel;
    int32_t cameraSlot;
    uint32_t width, height;
    std::string pixelFile;
    std::string pixelEntry;
};

class TestCompositionTechnique : public CompositionTechnique {
public:
    TestCompositionTechnique(int32_t type, std::vector<TestPassTarget> targets)
        : CompositionTechnique(nullptr, type), m_Targets(std::move(targets)) {}

    // The unchecked cast holds because BuildPasses adds nothing but TestCompositionPass objects; a
    // pass of another type at this index would make it undefined.
    TestCompositionPass* Pass(int32_t i) const { return static_cast<TestCompositionPass*>(GetPass(i)); }

protected:
    void BuildPasses() override {
        // Taken by reference so that the c_str pointers below point into m_Targets, which outlives
        // this loop, and not into a temporary copy.
        for (const TestPassTarget& target : m_Targets) {
            auto* pass = new TestCompositionPass(this, target.passId);
            pass->SetTarget(target.channel, target.cameraSlot, target.width, target.height);
            pass->SetPixelShaderSource(target.pixelFile.c_str(), target.pixelEntry.c_str());
            AddPass(pass, -1);
        }
    }

private:
    std::vector<TestPassTarget> m_Targets;
};

}  // namespace testsupport
