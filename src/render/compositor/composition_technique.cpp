/*
 * Runs an ordered list of passes as one effect and owns them. Init builds the list and initialises
 * it, Update and Draw then walk the enabled passes in order, and the first Draw creates the
 * targets. The image the effect starts from is found through the link to the previous technique,
 * so that link must be set before the passes ask for their input channel.
 */
#include "render/compositor/composition_technique.h"

#include "render/compositor/composition_pass.h"

namespace {

constexpr const char* kCompositionTechniqueNames[kCompositionTechniqueTypes] = {
    "HDR",         "ScarEmission", "MaterialGlare", "WeaponCompose", "WaterWave",
    "SMAA",        "Sepia",        "RadialBlur",    "ColorFilter",   "SoftParticles",
    "DepthOfField", "Border",      "VolumeLight",   "Refraction",    "Depth",
};

}  // namespace

CompositionTechnique::CompositionTechnique(CompositorManager* manager, int32_t type)
    : m_Manager(manager), m_Type(type) {}

CompositionTechnique::~CompositionTechnique() {
    for (CompositionPass* pass : m_Passes) pass->DeleteThis(true);
    m_Passes.clear();
}

void CompositionTechnique::DeleteThis(bool free) {
    for (CompositionPass* pass : m_Passes) pass->DeleteThis(true);
    // Emptied before the delete below, because the destructor walks the same list and would
    // otherwise delete each pass a second time.
    m_Passes.clear();
    if (free) delete this;
}

void CompositionTechnique::Init() {
    BuildPasses();
    for (CompositionPass* pass : m_Passes) pass->Init();
}

void CompositionTechnique::Update() {
    for (CompositionPass* pass : m_Passes)
        if (pass->IsEnabled()) pass->UpdateConstants();
}

void CompositionTechnique::Draw() {
    MakeTargets();
    for (CompositionPass* pass : m_Passes)
        if (pass->IsEnabled()) pass->Draw();
}

void CompositionTechnique::Release() {
    for (CompositionPass* pass : m_Passes) pass->Release();
    // Lets the next Draw create the targets again after a release.
    m_HasTargets = false;
}

void CompositionTechnique::MakeTargets() {
    if (m_HasTargets) return;
    m_HasTargets = true;
    // Disabled passes get their target too, so one switched on later needs no further creation
    // step.
    for (CompositionPass* pass : m_Passes) pass->CreateTarget();
}

void CompositionTechnique::AddPass(CompositionPass* pass, int32_t position) {
    if (pass == nullptr) return;
    // With three passes, position 1 inserts before the second one, while -1, 3 or 7 append.
    if (position < 0 || position >= GetPassCount()) {
        m_Passes.push_back(pass);
        return;
    }
    m_Passes.insert(m_Passes.begin() + position, pass);
}

CompositionPass* CompositionTechnique::GetPass(int32_t i) const {
    return i >= 0 && i < GetPassCount() ? m_Passes[static_cast<size_t>(i)] : nullptr;
}

CompositionPass* CompositionTechnique::FindPass(int32_t passId) const {
    for (CompositionPass* pass : m_Passes)
        if (pass->GetPassId() == passId) return pass;
    return nullptr;
}

CompositionPass* CompositionTechnique::GetLastPass() const {
    return m_Passes.empty() ? nullptr : m_Passes.back();
}

int32_t CompositionTechnique::GetInputChannel() const {
    // A missing link and a previous technique without passes both lead to the default channel, 11.
    const CompositionPass* last = m_Previous != nullptr ? m_Previous->GetLastPass() : nullptr;
    return last != nullptr ? last->GetOutputChannel() : kCompositionDefaultInputChannel;
}

const char* CompositionTechnique::GetName() const {
    return m_Type >= 0 && m_Type < kCompositionTechniqueTypes ? kCompositionTechniqueNames[m_Type] : "";
}

bool CompositionTechnique::SetConstant(const char* name, uint32_t bits) {
    // The search stops at the first pass that knows the name: a later pass with a constant of the
    // same name keeps its value, as does a pixel constant behind a vertex constant of that name.
    for (CompositionPass* pass : m_Passes)
        if (pass->SetVertexConstant(name, bits) || pass->SetPixelConstant(name, bits)) return true;
    return false;
}
