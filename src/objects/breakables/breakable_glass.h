// A fixed pane of window glass in one of nine shapes. Its collision is the pane's own polygon mesh
// from a collision file. Player shots crack it after five hits and never damage it; a partner
// cannon's shots damage and pay as on any prop.
#pragma once

#include <cstdint>
#include <string>

#include "objects/breakables/breakable_obj.h"

class CompoundShape;

class BreakableGlass : public BreakableObjSimpleBase {
public:
    static constexpr int32_t kPlayerHits = 5;

    BreakableGlass(int32_t id, const D3DXMATRIX& placement, int32_t variant);
    ~BreakableGlass() override;
    // Both empty: the pane changes only through its hits.
    void Main() override {}
    void Break(int32_t /*stage*/) override {}

    int32_t GetVariant() const { return m_Variant; }
    int32_t GetHitsLeft() const { return m_HitsLeft; }
    bool IsIntact() const { return m_Intact != 0; }
    CompoundShape* GetCompound() const { return m_Compound; }

    // The variant's letter ('A' to 'I'; 'A' outside 1 to 9), models and collision file.
    static char LetterOf(int32_t variant);
    static int32_t IntactModelOf(int32_t variant);
    static int32_t CrackedModelOf(int32_t variant);
    static std::string CollisionFileOf(int32_t variant);

private:
    void OnHit(E_RAYCAST_TYPE kind, const Contact& contact, void* data);
    void LoadCollision();

    CompoundShape* m_Compound;
    int32_t m_HitsLeft = kPlayerHits;
    int32_t m_Variant;
    int32_t m_Intact = 1;
};
