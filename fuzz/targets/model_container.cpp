// Model containers (".zxo"): the checked model load the game makes (container check, relocation,
// object and texture-list checks, device buffers, shader requests), then a walk over every
// node, material, stage, vertex array and strip set, the listed shader variants' macro lists,
// and the model drawn in both passes on the recording device, as loaded and as a private copy.
#include "datakit/xw_container_writer.h"
#include "graphics_rig.h"
#include "scenegfx/model/ka_model.h"
#include "scenegfx/model/ka_object3d.h"
#include "xw/object/xw_object.h"
#include "xw/shader/xw_shader_defines.h"

namespace fuzz_model_container {

// Builds the starting corpus in memory with the test writers. The cube seeds vary only in the
// arguments given to the shared builders; the skinned and light-list seeds reach vertex layouts
// and a container tag that those don't set.
std::vector<FuzzSeed> Seeds() {
    using namespace testsupport;
    std::vector<FuzzSeed> seeds = {
        {"cube.zxo", MakeCubeModel(kCubeMaterialKinds)},
        {"cube_deformed.zxo", MakeCubeModel(0x13, 1)},
        {"cube_no_kinds.zxo", MakeCubeModel(0)},
        {"many_nodes.zxo", MakeManyNodeCubeModel(6, 1.5f)},
        {"plain.zxo", MakePlainCubeModel(0xFF204080u, 4)},
    };
    // In each vertex the second triple sums to 1, as in 0.25 + 0.25 + 0.5 for the third; keep that
    // when adding vertices.
    SkinnedModelOptions skinned;
    skinned.vertices = {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0, 0}, {0, 0, 1}},
                        {{1, 0, 0}, {0.5f, 0.5f, 0}, {1, 0, 0, 0}, {0, 1, 0}},
                        {{0, 1, 0}, {0.25f, 0.25f, 0.5f}, {0, 1, 1, 0}, {1, 0, 0}}};
    seeds.push_back({"skinned.zxo", MakeSkinnedModel(skinned)});
    // The options object is reused, so this seed has the same three vertices as the one before and
    // differs only in these two flags.
    skinned.packedWeights = true;
    skinned.blendIndices = false;
    seeds.push_back({"skinned_packed.zxo", MakeSkinnedModel(skinned)});
    XwContainerWriter lightList("XLIF");
    WriteCubeChunks(lightList);
    lightList.BeginChunk("XLMT");
    lightList.U32(0x4C4D5431);
    lightList.EndChunk();
    seeds.push_back({"light_list_model.zxo", lightList.Build()});
    return seeds;
}

// Touches every byte of a range so that a bad length or pointer shows up as a bad read. A null
// pointer counts as an empty range, which lets callers pass optional blocks unchecked. The sum
// wraps and has no meaning of its own.
uint32_t Bytes(const void* data, uint64_t count) {
    uint32_t sum = 0;
    const auto* p = static_cast<const uint8_t*>(data);
    for (uint64_t i = 0; p != nullptr && i < count; ++i) sum += p[i];
    return sum;
}

// Every record the object validation accepted, read whole.
uint32_t WalkObject(const XwObject* object) {
    uint32_t sum = 0;
    const XwNode* nodes = object->m_Nodes.get();
    for (int32_t i = 0; i < object->m_NodeCount; ++i) {
        sum += Bytes(&nodes[i], sizeof(XwNode));
        // The links are read as plain numbers and not followed, so nodes that refer to each other
        // in a ring cannot make this loop endless.
        sum += static_cast<uint32_t>(nodes[i].m_Parent + nodes[i].m_Child + nodes[i].m_Sibling);
    }
    for (int32_t i = 0; i < object->m_MaterialCount; ++i) {
        const XwMaterial* material = xwObjectMaterial(object, i);
        if (material == nullptr) continue;
        if (material->m_Colors.get() != nullptr) sum += Bytes(material->m_Colors.get(), sizeof(XwMaterialColors));
        if (material->m_Blend.get() != nullptr) sum += Bytes(material->m_Blend.get(), sizeof(XwBlendState));
        const XwTextureStage* stages = material->m_Stages.get();
        // The null test sits in the loop condition, so a material with a stage count but no stage
        // array gives no iterations.
        for (int32_t s = 0; stages != nullptr && s < material->m_StageCount; ++s) {
            sum += Bytes(&stages[s], sizeof(XwTextureStage));
            if (stages[s].m_Filter.get() != nullptr) sum += Bytes(stages[s].m_Filter.get(), sizeof(XwFilterBlock));
            if (stages[s].m_Lod.get() != nullptr) sum += Bytes(stages[s].m_Lod.get(), sizeof(XwLodBlock));
        }
    }
    for (int32_t i = 0; i < object->m_VertexArrayCount; ++i) {
        const XwVertexArray* array = xwObjectVertexArray(object, i);
        if (array == nullptr) continue;
        // The product is formed in 64 bits: 65536 vertices of stride 65536 give 4 GiB, where 32
        // bits would wrap to 0 and read nothing. A negative count becomes a huge length, so it
        // would not pass unnoticed.
        sum += Bytes(array->m_Data.get(), uint64_t(uint32_t(array->m_Count)) * uint32_t(array->m_Stride));
        sum += Bytes(array->m_Palette.get(), uint64_t(uint32_t(array->m_PaletteLength)) * 4);
    }
    for (int32_t i = 0; i < object->m_PrimitiveSetCount; ++i) {
        const XwPrimitiveSet* set = xwObjectPrimitiveSet(object, i);
        if (set == nullptr) continue;
        // Indices and strip lengths take two bytes each, so a set of 5 indices reads 10 bytes.
        sum += Bytes(set->m_Indices.get(), uint64_t(uint32_t(set->m_IndexCount)) * 2);
        sum += Bytes(set->m_StripLengths.get(), uint64_t(uint32_t(set->m_StripCount)) * 2);
    }
    const XwMeshGroup* groups = object->m_MeshGroups.get();
    for (int32_t g = 0; groups != nullptr && g < object->m_MeshGroupCount; ++g) {
        sum += Bytes(groups[g].m_SubMeshes.get(), uint64_t(uint32_t(groups[g].m_SubMeshCount)) * sizeof(XwSubMesh));
        sum += Bytes(groups[g].m_Words.get(), uint64_t(uint32_t(groups[g].m_WordCount)) * 4);
    }
    return sum;
}

// The macro list of every variant the model asked for (keys made from its materials).
uint32_t ListedVariantMacros() {
    // Must run before the shader table is reset at the end of Run. The two static buffers are
    // shared by all the variants, each call writing over the last, so only the returned numbers
    // are kept.
    uint32_t sum = 0;
    static D3DXMACRO macros[kXwShaderMacroCapacity];
    static char text[kXwShaderMacroTextBytes];
    for (int32_t i = 0; i < xwGetShaderCount(); ++i) {
        XwShaderFeatures features;
        xwUnpackListedShader(&features, i);
        sum += static_cast<uint32_t>(XwStdShaderDefines(macros, text, &features));
    }
    return sum;
}

void DrawModel(KaModel* model) {
    auto* object = new KaObject3D(model);
    object->Draw();
    // The queue is drawn while the object is still held, so that what its entries refer to is
    // alive.
    fuzzgfx::DrawQueuedEntries();
    object->Release();
}

void Run(const uint8_t* data, size_t size) {
    fuzzgfx::GraphicsRig& rig = fuzzgfx::Rig();
    if (!rig.ready || size == 0) return;
    // Loading relocates the container in place, so it works on a copy and leaves the caller's
    // bytes alone. The copy outlives both models, which are released before it goes out of scope.
    FuzzArenaCopy image(data, size, 16);
    if (!image.ok()) return;
    auto* model = new KaModel(image.data(), size, 1);
    if (model->GetReadiness() == KA_CONTAINER_USABLE && model->GetObject() != nullptr) {
        // The volatile sink keeps the compiler from dropping reads whose result is otherwise
        // unused.
        volatile uint32_t sink = WalkObject(model->GetObject()) + ListedVariantMacros();
        (void)sink;
        DrawModel(model);
        // Copying can fail by itself, so the copy's readiness is tested again before it is drawn.
        // It is released before its source.
        auto* copy = new KaModel(model);
        if (copy->GetReadiness() == KA_CONTAINER_USABLE) DrawModel(copy);
        copy->Release();
    }
    model->Release();
    // Reached for refused models too, so shader requests made by one input do not carry over to
    // the next.
    fuzzgfx::EndFrames();
    fuzzgfx::ResetShaderTable();
}

}  // namespace fuzz_model_container

VO_FUZZ_TARGET(model_container)
