// Motion containers: node and material motions (".zxm", checked KaMotion load) and morph motions
// (light-list containers, checked KaMorphMotion load). An accepted motion is sampled at a few
// frames through every evaluator the game reaches: each channel on its own, the node walks, the
// visibility scan, a posed draw of a fixed six-node cube, the material-motion copy of the cube,
// and the morph weights and blend over the cube's two morph targets.
#include <cmath>
#include <cstring>
#include <memory>

#include "datakit/morph_writer.h"
#include "datakit/xw_container_writer.h"
#include "graphics_rig.h"
#include "scenegfx/model/ka_model.h"
#include "scenegfx/model/ka_model_morph_draw.h"
#include "scenegfx/model/ka_morph.h"
#include "scenegfx/model/ka_object3d.h"
#include "xw/instance/xw_node_matrices.h"
#include "xw/motion/xw_material_motion.h"
#include "xw/motion/xw_motion_channels.h"
#include "xw/motion/xw_node_motion.h"
#include "xw/object/xw_object.h"

namespace fuzz_motion_container {

using testsupport::XwContainerWriter;

// One channel to be written. The layout string tells the writer how to store each key, and every
// key lists its numbers in that order, frame first: {10, 2} in a kKeyFloat channel is the value 2
// at frame 10. The number of values per key therefore has to suit the layout.
struct ChannelSpec {
    uint32_t target;
    uint32_t keyWord;
    int32_t subject;
    const char* layout;
    std::vector<std::initializer_list<double>> keys;
};

// A motion chunk over frames 0 to 20 with the given channels, each active over the whole range.
std::vector<uint8_t> MotionContainer(const char* tag, uint32_t word, const std::vector<ChannelSpec>& channels) {
    // Writes the header, then the whole channel table, then the key blocks. Pointers are written
    // by name ahead of the labels they refer to, so the order of Ptr and Label calls is free, but
    // the names must match exactly.
    XwContainerWriter w;
    w.BeginChunk(tag);
    w.U32(word);
    w.F32(0);
    w.F32(20);
    w.I32(static_cast<int32_t>(channels.size()));
    w.Ptr("channels");
    w.Label("channels");
    for (size_t i = 0; i < channels.size(); ++i) {
        const ChannelSpec& c = channels[i];
        w.U32(c.target);
        w.U32(c.keyWord);
        w.I32(c.subject);
        w.F32(0);
        w.F32(20);
        w.F32(0);
        w.F32(20);
        w.U32(static_cast<uint32_t>(c.keys.size()));
        w.U32(0);
        // The channel index makes the label unique ("keys0", "keys1"), so two channels with the
        // same target still get key blocks of their own.
        w.Ptr("keys" + std::to_string(i));
    }
    // Keys follow in a second pass because the channel records must lie side by side: readers
    // index them as one array.
    for (size_t i = 0; i < channels.size(); ++i) {
        w.Label("keys" + std::to_string(i));
        for (const auto& key : channels[i].keys) w.Key(channels[i].layout, key);
    }
    w.EndChunk();
    return w.Build();
}

std::vector<FuzzSeed> Seeds() {
    using namespace testsupport;
    std::vector<FuzzSeed> seeds = {{"node_motion.zxm", MakeNodeMotion()}};
    // Mixes Bezier, Hermite and plain keys. Bezier keys carry four numbers after the value and
    // Hermite keys two. Subjects run from 1 to 4, within the fixed cube's six nodes.
    seeds.push_back({"node_curves.zxm",
                     MotionContainer("XZMO", 0x1 | 0x10000,
                                     {{0x100, 16, 1, kKeyFloatBezier, {{0, 0, -1, 0, 1, 0}, {20, 4, -1, 0, 1, 0}}},
                                      {0x200, 32, 2, kKeyFloatHermite, {{0, 1, 0, 1}, {10, 2, 1, 0}, {20, 0, 0, 0}}},
                                      {0x800, 32, 1, kKeyAngle32Hermite, {{0, 0, 0, 0}, {20, 32768, 0, 0}}},
                                      {0x1000, 16, 2, kKeyAngle32Bezier, {{0, 0, -1, 0, 1, 0}, {20, 8192, -1, 0, 1, 0}}},
                                      {0x10 | 0x2000, 32, 3, kKeyAngle16Hermite, {{0, 0, 0, 0}, {20, 4096, 0, 0}}},
                                      {0x8000, 4, 3, kKeyFloat, {{0, 1}, {10, 2}}},
                                      {0x100000, 4, 4, kKeyVisibility, {{0, 0}, {10, 1}}}})});
    // The quaternion keys are frame, x, y, z, w and have unit length: 0, 0.7071, 0, 0.7071 is a
    // quarter turn about y. In the fourth channel neighbouring keys have a dot product of 0, half
    // a turn apart.
    seeds.push_back({"node_quaternions.zxm",
                     MotionContainer("XZMO", 0x1 | 0x80000,
                                     {{0x3800, 1024, 1, kKeyAngles32, {{0, 0, 0, 0}, {20, 16384, 0, 8192}}},
                                      {0x10 | 0x3800, 2048, 2, kKeyAngles16, {{0, 0, 0, 0}, {10, 0, 4096, 0}, {20, 0, 0, 0}}},
                                      {0x4000, 512, 3, kKeyQuaternion, {{0, 0, 0, 0, 1}, {20, 0, 0.7071, 0, 0.7071}}},
                                      {0x4000, 2048, 4, kKeyQuaternion, {{0, 0, 0, 0, 1}, {10, 0, 1, 0, 0}, {20, 1, 0, 0, 0}}},
                                      {0x700, 4, 5, kKeyVector, {{0, 1, 2, 3}, {10, 3, 2, 1}}}})});
    // The last channel has keys at frames 2 and 12 only, so sampling at the motion's start, 0, and
    // end, 20, falls outside its keys.
    seeds.push_back({"node_user_channels.zxm",
                     MotionContainer("XZMO", 0x1 | 0x20000 | 0x40000,
                                     {{0x40000, 4, 1, kKeyInteger, {{0, 5}, {10, 7}}},
                                      {0x80000, 2, 2, kKeyFloat, {{0, 0.5}, {20, 1.5}}},
                                      {0x40000, 64, 3, kKeyInteger, {{2, 1}, {12, 2}}}})});
    // Material channels are not evaluated one by one in SampleChannels; this seed reaches its
    // evaluators through ApplyMotion on a copy of the cube.
    seeds.push_back({"material_motion.zxm",
                     MotionContainer("XZMA", XW_MOTION_MATERIAL | 0x40000,
                                     {{0xe00, 2, 0, kKeyVector, {{0, 1, 0, 0}, {20, 0, 1, 0}}},
                                      {0x1000, 2, 0, kKeyFloat, {{0, 1}, {20, 0.25}}},
                                      {0x20000, 32, 0, kKeyFloatHermite, {{0, 8, 0, 0}, {20, 32, 0, 0}}},
                                      {0x200000, 4, 0, kKeyInteger, {{0, 0}, {10, 1}}},
                                      {0x1800000, 2, 0, kKeyTwoFloats, {{0, 0, 0}, {20, 1, 0.5}}}})});
    seeds.push_back({"morph_motion.zxm", MakeMorphMotion({{0, {{0, 0}, {10, 1}}}, {1, {{0, 1}, {5, 0}, {10, 0.5}}}})});
    seeds.push_back({"morph_motion_repeat.zxm", MakeMorphMotion({{1, {{0, 0}, {4, 1}}}}, 0x40000, 4.0f)});
    return seeds;
}

// What every run samples against, loaded once.
struct Fixtures {
    // The images own the bytes that the model and the targets were loaded from, so they must live
    // as long as those do. Holding them by pointer keeps the image objects in place when the
    // struct is returned.
    std::unique_ptr<testsupport::XwImage> modelImage, targetImage;
    KaModel* model = nullptr;
    KaMorphTarget* targets = nullptr;
};

// Built on the first call and kept until the process ends. Run makes that call only after the
// graphics rig is ready, since loading the cube creates device buffers.
Fixtures& Fixed() {
    static Fixtures fixtures = [] {
        Fixtures f;
        f.modelImage = std::make_unique<testsupport::XwImage>(testsupport::MakeManyNodeCubeModel(6, 1.5f));
        f.model = new KaModel(f.modelImage->data(), size_t(f.modelImage->size()), 1);
        f.targetImage = std::make_unique<testsupport::XwImage>(testsupport::MakeCubeMorphTargets());
        f.targets = new KaMorphTarget(f.targetImage->data(), size_t(f.targetImage->size()));
        return f;
    }();
    return fixtures;
}

uint32_t g_UserValues = 0;
// Reads both fields of each event that the node walks report, so that the event's contents are
// used and not just its arrival.
void SumUserChannel(const XwUserChannelEvent* event) { g_UserValues += event->value + uint32_t(event->node); }

// Turns NaN and both infinities into 0, so a motion with an unusable bound is still sampled around
// a real frame.
float Finite(float v) { return std::isfinite(v) ? v : 0.0f; }

// The motion's start and end, a point between them and one past each end.
std::vector<float> SampleFrames(float start, float end) {
    // A range of 0 to 20 gives the frames 0, 20, 7.4, -3 and 25.5. Nothing here needs the end to
    // come after the start.
    const float a = Finite(start), b = Finite(end);
    return {a, b, a + (b - a) * 0.37f, a - 3.0f, b + 5.5f};
}

// Each channel through the evaluator the game picks for it (the first of its target bits, as
// the node walk and the morph evaluation choose): the keys were checked for that one only.
float SampleChannels(const XwMotion* motion, float frame) {
    // The order of the tests matters: a channel with both rotation and translation bits goes to
    // the rotation evaluator alone. Reading its keys with another evaluator could assume a
    // different key size and run past the block that was checked.
    float sum = 0.0f;
    const XwMotionChannel* channels = motion->m_Channels.get();
    const bool morph = (motion->m_Word & XW_MOTION_MORPH) != 0;
    // Material motions add nothing here; SampleNodeMotion applies them to a model instead.
    if (motion->m_Word & XW_MOTION_MATERIAL) return sum;
    for (int32_t i = 0; channels != nullptr && i < motion->m_ChannelCount; ++i) {
        const XwMotionChannel& c = channels[i];
        const uint32_t t = c.m_Target;
        XwVector3 v{};
        XwQuaternion q{};
        int32_t angles[3] = {};
        float f = 0.0f;
        if (morph) {
            if (t & XW_TARGET_MORPH_ENABLE) xwEvalFloatChannel(&c, frame, &f);
        } else if (t & XW_TARGET_ROTATION_MASK) {
            // The last argument cycles through 0 to 5 with the channel index, so channel 7 gets 1
            // and a motion with six rotation channels in a row covers all six values.
            xwEvalRotationChannel(&c, frame, angles, &q, uint32_t(i) % 6);
        } else if (t & XW_TARGET_TRANSLATION_MASK) {
            xwEvalTranslationChannel(&c, frame, &v);
        } else if (t & XW_TARGET_SCALE_MASK) {
            xwEvalScaleChannel(&c, frame, &v);
        } else if (t & XW_TARGET_USER_FLOAT && !(t & XW_TARGET_USER_INT)) {
            // A channel that also has the integer bit is left out, because its keys must not be
            // read as floats.
            xwEvalFloatChannel(&c, frame, &f);
        }
        // Results that the chosen evaluator did not write keep their zero start values, so one
        // expression serves every case, including a channel that matched none.
        sum += v.x + v.y + v.z + q.w + float(angles[0] ^ angles[1] ^ angles[2]) + f;
    }
    return sum;
}

void SampleNodeMotion(KaMotion* motion, const std::vector<float>& frames) {
    Fixtures& fixed = Fixed();
    const XwObject* object = fixed.model->GetObject();
    const XwMotion* data = motion->GetMotion();
    // Both arrays have one entry per node of the cube, not of the motion, since the cube is the
    // object being walked. They are reused for each frame.
    std::vector<XwMatrix> world(size_t(object->m_NodeCount));
    std::vector<uint32_t> flags(size_t(object->m_NodeCount));
    volatile float sink = 0.0f;
    for (float frame : frames) {
        sink = sink + SampleChannels(data, frame);
        xwCalcNodeMatricesMotion(world.data(), object, data, frame, nullptr);
        xwEvalVisibility(flags.data(), object, data, frame);
        for (int32_t node = 0; node < object->m_NodeCount; ++node) {
            KaMatrix m;
            // Asks for one node at a time, a second route to the matrices besides the whole-tree
            // walk above.
            motion->CalcNodeMatrix(&m, fixed.model, frame, node);
            sink = sink + m.m[12] + world[size_t(node)].m[13];
        }
        // A new object for every frame, so no pose is left over from the frame before. The frame
        // has to be set before Draw.
        auto* posed = new KaObject3D(fixed.model, motion);
        posed->SetFrame(frame);
        posed->Draw();
        fuzzgfx::DrawQueuedEntries();
        posed->Release();
    }
    // The motion is applied to a copy, which keeps the shared cube unchanged for later inputs. One
    // copy takes all the frames in turn, including steps backwards such as 20 to 7.4.
    if (data->m_Word & XW_MOTION_MATERIAL) {
        auto* animated = new KaModel(fixed.model, motion);
        for (float frame : frames) animated->ApplyMotion(motion, frame);
        animated->Release();
    }
}

void SampleMorphMotion(KaMorphMotion* morph, const std::vector<float>& frames) {
    Fixtures& fixed = Fixed();
    morph->SetObject(fixed.model->GetObject());
    // Any answer other than 1 means the motion was not bound to the targets, so there is nothing
    // valid to blend and sampling stops.
    if (morph->SetTarget(fixed.targets) != 1) return;
    volatile float sink = 0.0f;
    for (float frame : frames) {
        sink = sink + SampleChannels(morph->GetMotion(), frame);
        // Evaluates first, then reads one weight per target, so the loop below sees the weights of
        // this frame.
        KaModelEvalMorphMotion(morph, frame, nullptr);
        for (int32_t t = 0; t < morph->GetTargetCount(); ++t) sink = sink + morph->GetWeights()[t];
    }
}

// At least four bytes are needed because the container tag is compared before anything is loaded.
void Run(const uint8_t* data, size_t size) {
    if (!fuzzgfx::Rig().ready || size < 4) return;
    Fixtures& fixed = Fixed();
    // Without a loaded cube and its targets there is nothing to sample against, so the input is
    // skipped.
    if (fixed.model->GetObject() == nullptr || fixed.targets->GetTargets() == nullptr) return;
    xwSetUserChannelCallback(SumUserChannel);
    FuzzArenaCopy image(data, size, 16);
    if (!image.ok()) return;
    // Only the tag chooses the loader. Input with any other tag goes to KaMotion, whose own check
    // must refuse it if it is no motion.
    if (std::memcmp(data, "XLIF", 4) == 0) {
        auto* morph = new KaMorphMotion(image.data(), size);
        if (morph->GetMotion() != nullptr)
            SampleMorphMotion(morph, SampleFrames(morph->GetMotion()->m_Start, morph->GetEndFrame()));
        morph->Release();
    } else {
        auto* motion = new KaMotion(image.data(), size);
        // A refused motion is not sampled, but it is still released, and the frame and shader
        // clean-up below still runs.
        if (motion->GetReadiness() == KA_CONTAINER_USABLE && motion->GetMotion() != nullptr)
            SampleNodeMotion(motion, SampleFrames(motion->GetStartFrame(), motion->GetEndFrame()));
        motion->Release();
    }
    fuzzgfx::EndFrames();
    fuzzgfx::ResetShaderTable();
}

}  // namespace fuzz_motion_container

VO_FUZZ_TARGET(motion_container)
