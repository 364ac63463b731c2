// The recursive walk over first-child and next-sibling links that poses a node hierarchy into a
// palette, with culling and the two chain kinds. Each walk supplies its own node matrices.
#pragma once

#include <cstdint>

#include "xw/math/xw_math_types.h"
#include "xw/math/xw_matrix_stack.h"

struct XwNode;
struct XwObject;

namespace xwwalk {

class PoseWalk {
public:
    PoseWalk(XwMatrix* palette, uint32_t* flags, const XwObject* object, const XwMatrix* base,
             XwMatrixStack* stack, int32_t mode);
    virtual ~PoseWalk() = default;

    // Loads the stack top with the base matrix and walks from node 0.
    void Run();

protected:
    // m holds the parent's world matrix on entry and the node's on return; hidden receives a
    // visibility result.
    virtual void NodeMatrix(int32_t n, XwMatrix* m, int32_t* hidden) = 0;
    // False: every node is posed by NodeMatrix, chain bits are not read.
    virtual bool SolvesChains() const { return true; }
    // A chain member's local matrix (root, middle or end); advance says whether a motion's channel
    // cursor moves on (plain chains) or not (variants).
    virtual void MemberLocal(int32_t n, bool end, bool advance, XwMatrix* out);
    // The effector of a variant after its orientation was taken from the handle. rotation0 is the
    // effector's local 3x3 before the solve.
    virtual void FinishVariantEffector(bool aimVariant, int32_t n, const XwMatrix* rotation0, XwMatrix* e);

    const XwObject* m_Object;
    const XwNode* m_Nodes;
    XwMatrix m_Base;

private:
    void Walk(int32_t n, bool single);
    bool AimChain(int32_t r);
    bool ThreeChain(int32_t a);
    bool Variant(int32_t h);
    void Finish(int32_t n, const XwMatrix& m, bool alwaysBind);
    void WalkUnder(const XwMatrix& m, int32_t n, bool single = false);
    XwMatrix Member(int32_t n, bool end, bool advance);

    XwMatrix* m_Palette;
    uint32_t* m_Flags;
    XwMatrixStack* m_Stack;
    int32_t m_Mode;
    float m_CullScale = 1.0f;
};

}  // namespace xwwalk
