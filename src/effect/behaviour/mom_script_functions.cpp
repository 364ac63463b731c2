// The node script functions: what a script run by a script behaviour (or an arbiter) can do to
// its node and the nodes related to it. Each reaches the node through its kernel's current script;
// without script or node a function changes nothing and answers its fixed result.
#include <cstring>

#include "effect/behaviour/mom_script.h"
#include "effect/core/draw/esc_texture.h"
#include "effect/core/model/esc_motion.h"
#include "effect/core/qm_variant.h"
#include "effect/core/qmx_geometry.h"
#include "effect/core/qmx_kernel.h"
#include "effect/core/qmx_math.h"
#include "effect/scene/qdt_root.h"
#include "effect/scene/qmx_node_command.h"
#include "effect/scene/qmx_quimbel.h"
#include "effect/vm/vxl_builtins.h"
#include "effect/vm/vxl_kernel.h"
#include "effect/vm/vxl_script.h"

namespace node_script_fn {

VxlScript* ScriptOf(VxlInstBase& inst) {
    return inst.GetOwner() != nullptr ? inst.GetOwner()->GetScript() : nullptr;
}

QmxQuimbel* NodeOf(VxlInstBase& inst) {
    VxlScript* script = ScriptOf(inst);
    return script != nullptr ? script->GetNode() : nullptr;
}

// Without a script the answer is -1, the same value ResetNativeId stores.
int32_t NativeIdOf(VxlInstBase& inst) {
    VxlScript* script = ScriptOf(inst);
    return script != nullptr ? script->GetNativeId() : -1;
}

int32_t IntOr(VxlInstBase& inst, int32_t i, int32_t fallback) {
    return inst.ArgOr(i, QmVariant(fallback)).GetInt();
}

float FloatOr(VxlInstBase& inst, int32_t i, float fallback) {
    return inst.ArgOr(i, QmVariant(fallback)).GetFloat();
}

int32_t IntArg(VxlInstBase& inst, int32_t i) {
    return inst.Arg(i).GetInt();
}

float FloatArg(VxlInstBase& inst, int32_t i) {
    return inst.Arg(i).GetFloat();
}

void ResultInt(VxlInstBase& inst, int32_t value) {
    inst.SetResult(QmVariant(value));
}

void ResultFloat(VxlInstBase& inst, float value) {
    inst.SetResult(QmVariant(value));
}

// Natives that walk nodes charge the script's run a step for each node they may visit, so that
// a script looping over them in a large tree runs out of its budget like any other loop.
void ChargeNodes(VxlInstBase& inst, int64_t nodes) {
    // A negative count must not reach the cast, which would turn it into an enormous unsigned
    // charge.
    if (nodes > 0) inst.ChargeWork(static_cast<uint64_t>(nodes));
}

// QmxQuimbel::FindRelative, charged by the nodes its mode searches.
QmxQuimbel* FindCharged(VxlInstBase& inst, QmxQuimbel* node, int32_t mode, int32_t dataId) {
    // Mode 0 is charged for the node's children, mode 1 for its parent's children and mode 2 for
    // the whole tree below the root. Other modes add no charge. The charge is made before the
    // search.
    if (node != nullptr) {
        if (mode == 0) ChargeNodes(inst, node->GetChildCount());
        if (mode == 1 && node->GetParent() != nullptr) ChargeNodes(inst, node->GetParent()->GetChildCount());
        if (mode == 2) ChargeNodes(inst, node->GetRoot()->GetDescendantCount());
    }
    return QmxQuimbel::FindRelative(node, mode, dataId);
}

// The target of a (mode, data id) pair taken from argument slots `mode` and `mode + 1`.
QmxQuimbel* TargetOf(VxlInstBase& inst, int32_t modeSlot, int32_t modeDefault) {
    // The pair takes two neighbouring slots: modeSlot 1 reads the mode from argument 1 and the
    // data id from argument 2. A missing data id becomes -1.
    const int32_t mode = IntOr(inst, modeSlot, modeDefault);
    const int32_t dataId = IntOr(inst, modeSlot + 1, -1);
    return FindCharged(inst, NodeOf(inst), mode, dataId);
}

QdtRoot* RootOf(QmxQuimbel* node) {
    // The dynamic cast gives null when the tree's root is of another class, so callers must test
    // the result even for a valid node.
    return node != nullptr ? dynamic_cast<QdtRoot*>(node->GetRoot()) : nullptr;
}

EscTexture* TextureOf(QmxQuimbel* node) {
    return node != nullptr ? static_cast<EscTexture*>(node->FindEssence(QMX_ESSENCE_TEXTURE, 0)) : nullptr;
}

// The change a move, turn or scale made: the node remembers that the script wrote its matrix.
void MarkScriptMatrix(QmxQuimbel* node) {
    // MomScript::Apply reads this bit after the run to raise its output flag, then clears it.
    node->SetStatus(node->GetStatus() | QMX_ST_SCRIPT_MATRIX_WRITTEN);
}

// Applies `change` to the world matrix and, when present, the script matrix.
template <class Change>
void ChangeMatrices(QmxQuimbel* node, Change change) {
    // Without this matrix the change is dropped altogether, for the script matrix too.
    QmxMatrix* world = node != nullptr ? node->GetPartOrWorldMatrix(-1) : nullptr;
    if (world == nullptr) return;
    change(*world);
    // MomScript::Apply lends this matrix for the length of its run. The change is applied to each
    // matrix separately, so a move or turn follows that matrix's own axes, and the written bit is
    // set only when there is a script matrix.
    if (QmxMatrix* script = node->GetScriptMatrix()) {
        change(*script);
        MarkScriptMatrix(node);
    }
}

// Turns the three axis rows in place and leaves the translation row and the fourth column alone.
// Rows are combined about Z, then Y, then X; since points are row vectors, a point is turned about
// X first and Z last. A quarter turn about Z (s = 1, c = 0) makes row 0 the old row 1 and row 1
// the negated old row 0. A zero angle skips its step.
void RotateRows(QmxMatrix& m, int32_t x, int32_t y, int32_t z) {
    float s = 0.0f, c = 0.0f;
    float* r0 = m.m[0];
    float* r1 = m.m[1];
    float* r2 = m.m[2];
    if (z != 0) {
        QmxSinCosAngle(z, &s, &c);
        for (int i = 0; i < 3; ++i) {
            // Both old values are copied first because the two assignments overwrite them; the
            // same holds for the Y and X steps.
            const float a = r0[i], b = r1[i];
            r0[i] = c * a + s * b;
            r1[i] = c * b - s * a;
        }
    }
    if (y != 0) {
        QmxSinCosAngle(y, &s, &c);
        for (int i = 0; i < 3; ++i) {
            const float a = r0[i], b = r2[i];
            r0[i] = c * a - s * b;
            r2[i] = c * b + s * a;
        }
    }
    if (x != 0) {
        QmxSinCosAngle(x, &s, &c);
        for (int i = 0; i < 3; ++i) {
            const float a = r1[i], b = r2[i];
            r1[i] = c * a + s * b;
            r2[i] = c * b - s * a;
        }
    }
}

// A node without a matrix counts as standing at the origin.
QmxVector TranslationOf(QmxQuimbel* node) {
    const QmxMatrix* w = node->GetPartOrWorldMatrix(-1);
    if (w == nullptr) return QmxVector{0.0f, 0.0f, 0.0f, 0.0f};
    return QmxVector{w->m[3][0], w->m[3][1], w->m[3][2], 0.0f};
}

// Target 0 makes under each child of the node, 1 under each child of its parent (the node
// included), 2 under the root, 3 under the node itself and 4 under the parent. Any other target
// makes nothing. The result is set first, so that every early return answers 0.
void MakeQuimbel(VxlInstBase& inst) {
    ResultInt(inst, 0);
    QmxQuimbel* node = NodeOf(inst);
    const int32_t tree = IntArg(inst, 0);
    const int32_t multiplier = IntOr(inst, 1, 1);
    const int32_t target = IntOr(inst, 2, 3);
    const int32_t selector = IntOr(inst, 3, -1);
    const int32_t immediate = IntOr(inst, 4, 0);
    if (node == nullptr) return;
    const int32_t native = NativeIdOf(inst);
    // For these two targets the multiplier and selector arguments are not used: each visited node
    // gets one make request with selector -1.
    if (target == 0 || target == 1) {
        QmxQuimbel* parent = target == 0 ? node : node->GetParent();
        if (parent == nullptr) return;
        ChargeNodes(inst, parent->GetChildCount());
        for (QmxQuimbel* c = parent->GetFirstChild(); c != nullptr; c = c->GetNextSibling())
            c->MakeChildren(tree, 1, immediate, -1, native);
        return;
    }
    QmxQuimbel* one = target == 2 ? node->GetRoot() : target == 3 ? node : target == 4 ? node->GetParent() : nullptr;
    if (one == nullptr) return;
    // Here the work grows with the number of copies asked for, so the multiplier is charged
    // instead of a node count.
    ChargeNodes(inst, multiplier);
    one->MakeChildren(tree, multiplier, immediate, selector, native);
}

void EraseQuimbel(VxlInstBase& inst) {
    ResultInt(inst, 0);
    QmxQuimbel* node = NodeOf(inst);
    const int32_t tree = IntArg(inst, 0);
    const int32_t mode = IntOr(inst, 1, 0);
    if (node == nullptr) return;
    // Charged for the node's whole subtree before the command runs, whatever the mode.
    ChargeNodes(inst, node->GetDescendantCount());
    QmxNodeCommand command{QMX_CMD_ERASE, mode, 0, tree, 0, 0, 0.0f};
    QmxQuimbel::ExecuteCommand(node, &command, NativeIdOf(inst));
}

// Picks a starting node by target, then switches either that node or, with a nonzero siblings
// argument (the default), its sibling group through ChangeMomListSiblings. Targets are 0 first
// child, 1 first sibling, 2 a node found by data id in the tree, 3 the node itself and 4 its
// parent; other values change nothing.
void SetMomListId(VxlInstBase& inst) {
    ResultInt(inst, 0);
    QmxQuimbel* node = NodeOf(inst);
    const int32_t list = IntArg(inst, 0);
    const int32_t target = IntOr(inst, 1, 3);
    const int32_t dataId = IntOr(inst, 2, -1);
    const int32_t siblings = IntOr(inst, 3, 1);
    if (node == nullptr) return;
    const int32_t native = NativeIdOf(inst);
    QmxQuimbel* one = nullptr;
    switch (target) {
        case 0:
            one = node->GetFirstChild();
            // With siblings 0 just the first child is switched, and the data id is not consulted.
            if (one != nullptr && siblings == 0) {
                one->SelectMomListById(list);
                return;
            }
            break;
        case 1:
            one = node->GetParent() != nullptr ? node->GetParent()->GetFirstChild() : nullptr;
            // Unlike target 0, siblings 0 here still walks the whole sibling list. A negative data
            // id matches all of them, otherwise only nodes with that id are switched.
            if (one != nullptr && siblings == 0) {
                ChargeNodes(inst, node->GetParent()->GetChildCount());
                for (QmxQuimbel* s = one; s != nullptr; s = s->GetNextSibling())
                    if (dataId < 0 || s->GetDataId() == dataId) s->SelectMomListById(list);
                return;
            }
            break;
        case 2:
            one = FindCharged(inst, node, 2, dataId);
            break;
        case 3:
            one = node;
            break;
        case 4:
            one = node->GetParent();
            break;
        default:
            break;
    }
    if (one == nullptr) return;
    if (siblings != 0) {
        // A node without a parent has no sibling list to count and is charged one step.
        ChargeNodes(inst, one->GetParent() != nullptr ? one->GetParent()->GetChildCount() : 1);
        one->ChangeMomListSiblings(one, dataId, list, native);
    } else {
        one->SelectMomListById(list);
    }
}

// Answers -1 when the target is not found.
void GetMomListId(VxlInstBase& inst) {
    QmxQuimbel* target = TargetOf(inst, 0, 3);
    ResultInt(inst, target != nullptr ? target->GetCurrentMomListId() : -1);
}

// Argument 0 is the key and argument 3 the depth, 1 by default; the target pair sits between them
// in arguments 1 and 2. A missing target counts as 0.
void GetChildNum(VxlInstBase& inst) {
    const int32_t key = IntOr(inst, 0, -1);
    QmxQuimbel* target = TargetOf(inst, 1, 3);
    const int32_t depth = IntOr(inst, 3, 1);
    ResultInt(inst, target != nullptr ? target->CountDescendants(key, depth) : 0);
}

void GetMomListNum(VxlInstBase& inst) {
    QmxQuimbel* target = TargetOf(inst, 0, 3);
    ResultInt(inst, target != nullptr ? target->GetMomListCount() : 0);
}

void GetMakeNum(VxlInstBase& inst) {
    QmxQuimbel* node = NodeOf(inst);
    ResultInt(inst, node != nullptr ? node->GetSiblingCount() : 0);
}

void GetMakeNo(VxlInstBase& inst) {
    QmxQuimbel* node = NodeOf(inst);
    ResultInt(inst, node != nullptr ? node->GetSiblingNumber() : 0);
}

// Makes the node follow another one and copies that node's placement at once, so the new position
// holds from this call on. The result is 1 on every path, so a script cannot tell from it whether
// the target was found.
void Coordinate(VxlInstBase& inst) {
    ResultInt(inst, 1);
    QmxQuimbel* node = NodeOf(inst);
    const int32_t dataId = IntArg(inst, 0);
    const int32_t mode = IntOr(inst, 1, 2);
    const int32_t part = IntOr(inst, 2, -1);
    const int32_t translationOnly = IntOr(inst, 3, 0);
    if (node == nullptr) return;
    // A negative data id names no target: it freezes the node's matrix and ignores the remaining
    // arguments.
    if (dataId < 0) {
        node->FreezeMatrix();
        return;
    }
    QmxQuimbel* target = FindCharged(inst, node, mode, dataId);
    if (target == nullptr) return;
    // The link is made before the matrices are looked at, so it stands even if the node has no
    // world matrix to fill.
    node->SetMatrixParent(target);
    QmxMatrix* world = node->GetWorldMatrix();
    if (world == nullptr) return;
    if (const QmxMatrix* followed = target->GetWorldMatrix()) *world = *followed;
    // The part is resolved after the copy above, into the same matrix; a negative part keeps the
    // target's own matrix.
    if (part >= 0) target->GetPartWorldMatrix(world, world, part);
    // Resets the three axis rows to identity and leaves row 3, so the node takes the target's
    // position without its rotation or scale.
    if (translationOnly != 0) {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c) world->m[r][c] = r == c ? 1.0f : 0.0f;
        world->m[3][3] = 1.0f;
    }
}

void SetTimeRate(VxlInstBase& inst) {
    ResultInt(inst, 0);
    const float rate = FloatOr(inst, 0, 1.0f);
    if (QmxQuimbel* node = NodeOf(inst)) node->SetTimeScale(rate);
}

// The id stays on the script, and later calls to make, erase, switch lists or set positions pass
// it along. Calling without an argument stores -1, just as ResetNativeId does.
void SetNativeId(VxlInstBase& inst) {
    ResultInt(inst, 0);
    const int32_t id = IntOr(inst, 0, -1);
    if (VxlScript* script = ScriptOf(inst)) script->SetNativeId(id);
}

void ResetNativeId(VxlInstBase& inst) {
    ResultInt(inst, 0);
    if (VxlScript* script = ScriptOf(inst)) script->SetNativeId(-1);
}

// Sets an absolute position, with missing y and z as 0. It writes the world matrix alone: the
// script matrix and its written bit stay as they were, so this call by itself does not make
// MomScript::Apply raise its flag.
void SetTranslate(VxlInstBase& inst) {
    ResultInt(inst, 0);
    const float x = FloatArg(inst, 0), y = FloatOr(inst, 1, 0.0f), z = FloatOr(inst, 2, 0.0f);
    QmxQuimbel* node = NodeOf(inst);
    QmxMatrix* world = node != nullptr ? node->GetPartOrWorldMatrix(-1) : nullptr;
    if (world == nullptr) return;
    world->m[3][0] = x;
    world->m[3][1] = y;
    world->m[3][2] = z;
    world->m[3][3] = 1.0f;
}

// Moves along the matrix's own axes, so its rotation and scale shape the step. With row 0 equal to
// (0, 2, 0), an x of 3 adds (0, 6, 0) to the translation.
void Translate(VxlInstBase& inst) {
    ResultInt(inst, 0);
    const float x = FloatArg(inst, 0), y = FloatOr(inst, 1, 0.0f), z = FloatOr(inst, 2, 0.0f);
    ChangeMatrices(NodeOf(inst), [&](QmxMatrix& m) {
        for (int i = 0; i < 3; ++i) m.m[3][i] += x * m.m[0][i] + y * m.m[1][i] + z * m.m[2][i];
        m.m[3][3] = 1.0f;
    });
}

// Arguments are degrees about X, Y and Z. They are converted once, so both matrices get identical
// turns, and a missing angle becomes 0, which RotateRows skips.
void Rotate(VxlInstBase& inst) {
    ResultInt(inst, 0);
    const int32_t x = VxlDegreesToAngle(FloatArg(inst, 0));
    const int32_t y = VxlDegreesToAngle(FloatOr(inst, 1, 0.0f));
    const int32_t z = VxlDegreesToAngle(FloatOr(inst, 2, 0.0f));
    ChangeMatrices(NodeOf(inst), [&](QmxMatrix& m) { RotateRows(m, x, y, z); });
}

// Scales the axis rows and leaves the translation row alone, so the node grows in place. Missing
// factors are 1: a single argument of 2 doubles the X axis only, not the whole size.
void Scale(VxlInstBase& inst) {
    ResultInt(inst, 0);
    const float factors[3] = {FloatArg(inst, 0), FloatOr(inst, 1, 1.0f), FloatOr(inst, 2, 1.0f)};
    ChangeMatrices(NodeOf(inst), [&](QmxMatrix& m) {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c) m.m[r][c] *= factors[r];
    });
}

void SetPosition(VxlInstBase& inst) {
    ResultInt(inst, 0);
    const int32_t mode = IntArg(inst, 0);
    const int32_t dataId = IntArg(inst, 1);
    const float x = FloatArg(inst, 2), y = FloatArg(inst, 3), z = FloatArg(inst, 4);
    QmxQuimbel* target = FindCharged(inst, NodeOf(inst), mode, dataId);
    if (target == nullptr) return;
    // Mode 3 sets the offset of the found node directly; the other modes hand the data id and
    // native id on to the found node.
    if (mode == 3) target->SetOffsetTranslation(x, y, z);
    else target->SetOffsetById(dataId, NativeIdOf(inst), x, y, z);
}

// The axis indexes the translation row and must be 0, 1 or 2. Without a node or matrix the answer
// is 0, which a script cannot tell from a real coordinate of 0.
void GetTranslate(VxlInstBase& inst, int axis) {
    QmxQuimbel* node = NodeOf(inst);
    const QmxMatrix* world = node != nullptr ? node->GetPartOrWorldMatrix(-1) : nullptr;
    ResultFloat(inst, world != nullptr ? world->m[3][axis] : 0.0f);
}

void GetTranslateX(VxlInstBase& inst) {
    GetTranslate(inst, 0);
}

void GetTranslateY(VxlInstBase& inst) {
    GetTranslate(inst, 1);
}

void GetTranslateZ(VxlInstBase& inst) {
    GetTranslate(inst, 2);
}

void Distance2Qdt(VxlInstBase& inst) {
    QmxQuimbel* node = NodeOf(inst);
    QmxQuimbel* target = FindCharged(inst, node, IntArg(inst, 0), IntArg(inst, 1));
    if (target == nullptr) {
        // A real distance is never negative, so -1 marks a missing target.
        ResultFloat(inst, -1.0f);
        return;
    }
    const QmxVector a = TranslationOf(node);
    const QmxVector b = TranslationOf(target);
    ResultFloat(inst, QmxDistance(&a, &b));
}

// The item is argument 0 and the target pair follows in 1 and 2, by default the node itself. A
// target without a texture essence is left unchanged.
void SetTexture(VxlInstBase& inst) {
    ResultInt(inst, 0);
    const int32_t item = IntArg(inst, 0);
    if (EscTexture* texture = TextureOf(TargetOf(inst, 1, 3))) texture->SelectItem(static_cast<uint32_t>(item), 0);
}

void SetTextureSurface(VxlInstBase& inst) {
    ResultInt(inst, 0);
    TextureOf(TargetOf(inst, 1, 3));
}

// The four rectangle values come first, so the target pair sits in arguments 4 and 5. The values
// are stored before MarkChanged announces them.
void SetTextureUV(VxlInstBase& inst) {
    ResultInt(inst, 0);
    float rectangle[4];
    for (int i = 0; i < 4; ++i) rectangle[i] = FloatArg(inst, i);
    EscTexture* texture = TextureOf(TargetOf(inst, 4, 3));
    if (texture == nullptr) return;
    for (int i = 0; i < 4; ++i) texture->m_Values[i] = rectangle[i];
    texture->MarkChanged();
}

// The value's type picks the store: a signed integer is written as one, and any other type is read
// as a float. A script passing 1 instead of 1.0 therefore fills the integer form of the slot.
void SendParam2Qdt(VxlInstBase& inst) {
    ResultInt(inst, 0);
    const int32_t slot = IntArg(inst, 0);
    QmVariant& value = inst.Arg(1);
    QmxQuimbel* target = TargetOf(inst, 2, 3);
    if (target == nullptr) return;
    if (value.GetType() == QM_VARIANT_SINT) target->SetTinyDataS32(slot, value.GetInt());
    else target->SetTinyDataF32(slot, value.GetFloat());
}

// Arguments are behaviour id, slot and value, then the target pair in 3 and 4. Nothing happens
// when the target has no behaviour with that id; the value's type picks the setter.
void SendParam2Mom(VxlInstBase& inst) {
    ResultInt(inst, 0);
    const int32_t id = IntArg(inst, 0);
    const int32_t slot = IntArg(inst, 1);
    QmVariant& value = inst.Arg(2);
    QmxQuimbel* target = TargetOf(inst, 3, 3);
    QmxMomentum* behaviour = target != nullptr ? target->FindMomentumById(id) : nullptr;
    if (behaviour == nullptr) return;
    if (value.GetType() == QM_VARIANT_SINT) behaviour->SetParamInt(slot, value.GetInt());
    else behaviour->SetParamFloat(slot, value.GetFloat());
}

// Entries are kept on the root, so scripts on different nodes of one tree can share them by key.
// An integer value has its second word read as an integer too, any other value has it read as a
// float; a missing second word is 0.
void SetTinyData(VxlInstBase& inst) {
    ResultInt(inst, 0);
    const int32_t key = IntArg(inst, 0);
    QmVariant& value = inst.Arg(1);
    QmVariant& second = inst.ArgOr(2, QmVariant(0));
    QdtRoot* root = RootOf(NodeOf(inst));
    if (root == nullptr) return;
    if (value.GetType() == QM_VARIANT_SINT) {
        root->AddTinyEntry(key, static_cast<uint32_t>(value.GetInt()), static_cast<uint32_t>(second.GetInt()), 0);
        return;
    }
    const float f = value.GetFloat();
    uint32_t bits = 0;
    // Copies the float's bit pattern instead of converting the number: 1.0 becomes 0x3F800000.
    std::memcpy(&bits, &f, sizeof bits);
    root->AddTinyEntryF32(key, bits, second.GetFloat(), 0);
}

// The root's entry of the key in argument 0: argument 1 (0 by default) picks its value (0) or its
// second word; false without root or entry.
bool FindTinyWord(VxlInstBase& inst, uint32_t* word) {
    const int32_t key = IntArg(inst, 0);
    const int32_t which = IntOr(inst, 1, 0);
    QdtRoot* root = RootOf(NodeOf(inst));
    int32_t value = 0;
    uint32_t second = 0;
    // Integer and float readers both come through here, so the word is handed back raw and the
    // caller decides how to interpret it.
    if (root == nullptr || root->FindTinyEntryS32(key, &value, &second, nullptr) == 0) return false;
    *word = which == 0 ? static_cast<uint32_t>(value) : second;
    return true;
}

// Returns the word as an integer without conversion. A missing entry gives 0, the same as a stored
// 0.
void GetTinyDataS32(VxlInstBase& inst) {
    uint32_t word = 0;
    ResultInt(inst, FindTinyWord(inst, &word) ? static_cast<int32_t>(word) : 0);
}

void GetTinyDataF32(VxlInstBase& inst) {
    uint32_t word = 0;
    float value = 0.0f;
    // Reinterprets the stored bits as a float, so it suits entries written as floats: a word
    // holding the integer 1 would come out as a tiny fraction, not 1.0.
    if (FindTinyWord(inst, &word)) std::memcpy(&value, &word, sizeof value);
    ResultFloat(inst, value);
}

void ArbiterSendSignal(VxlInstBase& inst) {
    ResultInt(inst, 0);
    const int32_t signal = IntArg(inst, 0);
    // Without a kernel environment the signal is dropped, and the script still gets 0.
    if (g_QmxScriptKernelEnv != nullptr) g_QmxScriptKernelEnv->PostEvent(signal);
}

// Sets the motion's frame after wrapping it by one length and answers the frame really set, or 0
// without a motion. With a length of 100, frame 130 becomes 30 and -20 becomes 80, while 100
// itself stays 100.
void SetMotionFrame(VxlInstBase& inst) {
    QmxQuimbel* node = NodeOf(inst);
    auto* motion = node != nullptr ? static_cast<EscMotion*>(node->FindEssence(EscMotion::kTypeId, 0)) : nullptr;
    if (motion == nullptr) {
        ResultFloat(inst, 0.0f);
        return;
    }
    float frame = FloatArg(inst, 0);
    const float length = motion->GetEndFrame();
    if (length < frame) frame -= length;
    if (frame < 0.0f) frame += length;
    motion->SetFrame(frame);
    ResultFloat(inst, frame);
}

// The extra element holds the end marker, which must stay last. A new function needs an id in the
// enum, a row here and a higher MOM_SCRIPT_FUNCTION_COUNT; a row without the higher count does not
// compile.
VxlFunctionRecord g_NodeFunctionTable[MOM_SCRIPT_FUNCTION_COUNT + 1] = {
    {QDT_FN_MAKE_QUIMBEL, 0, 4, MakeQuimbel, "QdtMakeQuimbel", nullptr},
    {QDT_FN_ERASE_QUIMBEL, 0, 2, EraseQuimbel, "QdtEraseQuimbel", nullptr},
    {QDT_FN_SET_MOM_LIST_ID, 0, 4, SetMomListId, "QdtSetMomListId", nullptr},
    {QDT_FN_GET_MOM_LIST_ID, 0, 0, GetMomListId, "QdtGetMomListId", nullptr},
    {QDT_FN_GET_CHILD_NUM, 0, 4, GetChildNum, "QdtGetChildNum", nullptr},
    {QDT_FN_GET_MOM_LIST_NUM, 0, 3, GetMomListNum, "QdtGetMomListNum", nullptr},
    {QDT_FN_GET_MAKE_NUM, 0, 0, GetMakeNum, "QdtGetMakeNum", nullptr},
    {QDT_FN_GET_MAKE_NO, 0, 0, GetMakeNo, "QdtGetMakeNo", nullptr},
    {QDT_FN_COORDINATE, 0, 4, Coordinate, "QdtCoordinate", nullptr},
    {QDT_FN_SET_TIME_RATE, 0, 1, SetTimeRate, "QdtSetTimeRate", nullptr},
    {QDT_FN_SET_NATIVE_ID, 0, 1, SetNativeId, "QdtSetNativeId", nullptr},
    {QDT_FN_RESET_NATIVE_ID, 0, 0, ResetNativeId, "QdtResetNativeId", nullptr},
    {QDT_FN_SET_TRANSLATE, 0, 3, SetTranslate, "QdtSetTranslate", nullptr},
    {QDT_FN_TRANSLATE, 0, 3, Translate, "QdtTranslate", nullptr},
    {QDT_FN_ROTATE, 0, 3, Rotate, "QdtRotate", nullptr},
    {QDT_FN_SCALE, 0, 3, Scale, "QdtScale", nullptr},
    {QDT_FN_SET_POSITION, 0, 5, SetPosition, "QdtSetPosition", nullptr},
    {QDT_FN_GET_TRANSLATE_X, 0, 0, GetTranslateX, "QdtGetTranslateX", nullptr},
    {QDT_FN_GET_TRANSLATE_Y, 0, 0, GetTranslateY, "QdtGetTranslateY", nullptr},
    {QDT_FN_GET_TRANSLATE_Z, 0, 0, GetTranslateZ, "QdtGetTranslateZ", nullptr},
    {QDT_FN_DISTANCE_2_QDT, 0, 2, Distance2Qdt, "QdtDistance2Qdt", nullptr},
    {QDT_FN_SET_TEXTURE, 0, 3, SetTexture, "QdtSetTexture", nullptr},
    {QDT_FN_SET_TEXTURE_SURFACE, 0, 3, SetTextureSurface, "QdtSetTextureSurface", nullptr},
    {QDT_FN_SET_TEXTURE_UV, 0, 6, SetTextureUV, "QdtSetTextureUV", nullptr},
    {QDT_FN_SEND_PARAM_2_QDT, 0, 4, SendParam2Qdt, "QdtSendParam2Qdt", nullptr},
    {QDT_FN_SEND_PARAM_2_MOM, 0, 5, SendParam2Mom, "QdtSendParam2Mom", nullptr},
    {QDT_FN_SET_TINY_DATA, 0, 3, SetTinyData, "QdtSetTinyData", nullptr},
    {QDT_FN_GET_TINY_DATA_S32, 0, 2, GetTinyDataS32, "QdtGetTinyDataS32", nullptr},
    {QDT_FN_GET_TINY_DATA_F32, 0, 2, GetTinyDataF32, "QdtGetTinyDataF32", nullptr},
    {QDT_FN_ARBITER_SEND_SIGNAL, 0, 1, ArbiterSendSignal, "QdtArbiterSendSignal", nullptr},
    {QDT_FN_SET_MOTION_FRAME, 0, 1, SetMotionFrame, "QdtSetMotionFrame", nullptr},
    {VXL_FUNCTION_TABLE_END, 0, 0, nullptr, nullptr, nullptr},
};

}  // namespace node_script_fn

// Every caller gets the same static, writable table, so a change made through the pointer is seen
// by all of them, and nobody may free it.
VxlFunctionRecord* MomScriptInst::Table() {
    return node_script_fn::g_NodeFunctionTable;
}
