/*
 * Lets input devices push a node around. The pad, mouse and keyboard readers change one stored
 * position in turn, and Apply then translates both matrices by the whole of it, not by the latest
 * change. The order matters: the mouse's position mode overwrites x, y and z, including what the
 * pad just added, while keyboard steps still come on top. Steps count per call and ignore the
 * node's time scale.
 */
#include "effect/behaviour/mom_translate_input.h"

#include <cmath>

#include "effect/behaviour/mom_matrix_math.h"
#include "effect/behaviour/qmx_momentum_record.h"
#include "effect/core/input/qmx_input.h"
#include "effect/core/input/qmx_input_backend.h"
#include "effect/scene/qmx_quimbel.h"

namespace {

constexpr float kInputMinFactor = 1e-7f;

// Adds `amount` of the up input along the axis of the vertical mapping; other mappings move
// nothing.
void InputAddVertical(QmxVector* p, int32_t mapping, const float steps[3], float amount) {
    // The step is taken from the axis that moves, so mappings 2 and 3 use steps[2] and leave
    // steps[1] unused.
    switch (mapping) {
        case 0: p->y += steps[1] * amount; break;
        case 1: p->y -= steps[1] * amount; break;
        case 2: p->z += steps[2] * amount; break;
        case 3: p->z -= steps[2] * amount; break;
        default: break;
    }
}

// A code may belong to two directions. In the third set 17 is listed under both left and up, so
// that one key moves the position diagonally.
struct InputKeySet {
    int32_t left[3], right[3], up[3], down[3];
    int32_t count;
};
// Codes past `count` repeat the first one.
constexpr InputKeySet kInputKeySets[3] = {
    {{59, 59, 59}, {60, 60, 60}, {57, 57, 57}, {58, 58, 58}, 1},
    {{14, 14, 14}, {16, 16, 16}, {18, 18, 18}, {12, 12, 12}, 1},
    {{11, 14, 17}, {13, 16, 19}, {17, 18, 19}, {11, 12, 13}, 3},
};

}  // namespace

MomTranslateInput::MomTranslateInput(QmxQuimbel* node, const void* record, QmxEssence** essences,
                                     int32_t essenceCount)
    : QmxMomentum(node, record, essences, essenceCount) {
    SetTag(VoMakeTag("MTIN"));
    qmx::mom::RecordAccess access(this, node);
    m_Params = access.Block<MomTranslateInputParams>("parameter block");
    if (m_Params == nullptr) AddFlags(QMX_FLAG_FAILED);
}

void MomTranslateInput::ReadPad() {
    const MomTranslateInputParams& p = *m_Params;
    QmxPad* pad = p.padOn != 0 ? QmxGetPad(p.padIndex) : nullptr;
    if (pad == nullptr) return;
    if (p.padControl == 0) {
        // Each direction is tested on its own, so opposite buttons cancel out and neighbouring
        // ones combine into a diagonal.
        auto on = [&](int32_t bit) { return (p.padRepeat != 0 ? pad->IsButtonRepeat(bit) : pad->IsButtonOn(bit, 0)) != 0; };
        if (on(3)) m_Position.x -= p.padSteps[0];
        if (on(1)) m_Position.x += p.padSteps[0];
        if (on(0)) InputAddVertical(&m_Position, p.padMapping, p.padSteps, 1.0f);
        if (on(2)) InputAddVertical(&m_Position, p.padMapping, p.padSteps, -1.0f);
    } else if (p.padControl == 1 || p.padControl == 2) {
        const int32_t first = p.padControl == 1 ? 0 : 2;
        m_Position.x += static_cast<float>(pad->GetAxis(first)) * p.padSteps[0];
        InputAddVertical(&m_Position, p.padMapping, p.padSteps, static_cast<float>(pad->GetAxis(first + 1)));
    }
}

void MomTranslateInput::ReadMouse() {
    const MomTranslateInputParams& p = *m_Params;
    QmxMouse* mouse = p.mouseOn != 0 ? QmxGetMouse(0) : nullptr;
    if (mouse == nullptr) return;
    // A gate outside 0 to 3 turns the mouse off instead of leaving it ungated.
    if (p.mouseGate < 0 || p.mouseGate > 3) return;
    if (p.mouseGate != 0 && mouse->IsButtonOn(p.mouseGate - 1, 0) == 0) return;
    const float* f = p.mouseFactors;
    switch (p.mouseMode) {
        case 0: {
            QmxVector d{};
            mouse->GetDelta(&d);
            m_Position.x += f[0] * d.x;
            InputAddVertical(&m_Position, p.mouseMapping, f, d.y);
            // The wheel moves z whatever the vertical mapping is, and adds to any z movement made
            // by mappings 2 and 3.
            if (p.mouseWheel != 0) m_Position.z -= f[2] * d.z;
            break;
        }
        case 1: {
            QmxVector at{};
            mouse->GetPosition(&at);
            // In this mode the factors are only switches: any factor from the minimum up passes
            // the coordinate through unscaled, while a smaller or negative one holds that axis at
            // 0.
            m_Position.x = f[0] < kInputMinFactor ? 0.0f : at.x;
            m_Position.y = f[1] < kInputMinFactor ? 0.0f : at.y;
            m_Position.z = 0.0f;
            break;
        }
        case 2: {
            QmxVector at{};
            mouse->GetPosition(&at);
            const float dx = at.x - m_Position.x, dy = at.y - m_Position.y;
            const float distance = std::sqrt(dx * dx + dy * dy);
            const float limit = std::sqrt(f[0] * f[0] + f[1] * f[1]);
            // The position chases the mouse and lands on it once within reach. With factors 3 and
            // 4 the reach is 5, so a mouse at x = 10 on the same y is followed from 0 through 3
            // and 6 to 10. The limit is never negative, so distance is above zero wherever it
            // divides.
            if (distance > limit) {
                m_Position.x += f[0] * dx / distance;
                m_Position.y += f[1] * dy / distance;
            } else {
                m_Position.x += dx;
                m_Position.y += dy;
            }
            break;
        }
        default: break;
    }
}

void MomTranslateInput::ReadKeyboard() {
    const MomTranslateInputParams& p = *m_Params;
    QmxKeyboard* keyboard = p.keyboardOn != 0 ? QmxGetKeyboard(0) : nullptr;
    if (keyboard == nullptr) return;
    // Any value other than 0 or 1, negative ones included, selects the third set, which keeps the
    // index within the table.
    const InputKeySet& set = kInputKeySets[p.keySet == 0 || p.keySet == 1 ? p.keySet : 2];
    auto any = [&](const int32_t codes[3]) {
        // The first active code ends the search, so holding several keys of one direction still
        // moves a single step.
        for (int32_t i = 0; i < set.count; ++i) {
            const int32_t on = p.keyTriggered != 0 ? keyboard->IsKeyTriggered(codes[i]) : keyboard->IsKeyOn(codes[i], 0);
            if (on != 0) return true;
        }
        return false;
    };
    if (any(set.left)) m_Position.x -= p.keyboardSteps[0];
    if (any(set.right)) m_Position.x += p.keyboardSteps[0];
    if (any(set.up)) InputAddVertical(&m_Position, p.keyboardMapping, p.keyboardSteps, 1.0f);
    if (any(set.down)) InputAddVertical(&m_Position, p.keyboardMapping, p.keyboardSteps, -1.0f);
}

void MomTranslateInput::Apply(QmxQuimbel* node, QmxMatrix* output, int32_t* flag) {
    QmxMatrix* world = node->GetWorldMatrix();
    // Without a world matrix the devices aren't read either, so input during such a call adds
    // nothing to the position.
    if (world == nullptr) return;
    ReadPad();
    ReadMouse();
    ReadKeyboard();
    qmx::mom::TranslateLocal(world, m_Position);
    qmx::mom::TranslateLocal(output, m_Position);
    *flag = 1;
}
