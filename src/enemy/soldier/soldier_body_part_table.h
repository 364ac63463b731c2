// The body-part table of a soldier form type and the two body-part queries every soldier form
// answers from it. Each form type has one table (a class deriving from EnemyForm_Humanoid_BodyPart
// that fills itself in its constructor), built on the first query that needs it and kept for the
// rest of the run; the function-local static makes a concurrent first use wait for the finished
// table. Raw node ids (0x10000..0x1FFFF) are answered without building the table.
#pragma once

#include <atomic>
#include <cstdint>

#include "enemy/enemy_form_humanoid_body_part.h"
#include "scenegfx/math/ka_math_types.h"

template <class Table>
class SoldierBodyPartTable {
public:
    static const EnemyForm_Humanoid_BodyPart& Get() {
        static const Table* const table = Build();
        return *table;
    }
    static bool IsBuilt() { return s_Built.load(std::memory_order_acquire); }

private:
    static const Table* Build() {
        const Table* table = new Table();
        s_Built.store(true, std::memory_order_release);
        return table;
    }
    static inline std::atomic<bool> s_Built{false};
};

using BodyPartTableGetter = const EnemyForm_Humanoid_BodyPart& (*)();

// Raw ids give id - 0x10000; other ids the table's node, 0 for an id the table lacks.
int32_t SoldierBodyPartNode(BodyPartTableGetter table, int32_t part);
// Identity moved along its own axes by the part's offset, then turned by the part's angles in
// Z-X-Y order; the identity for raw ids and ids the table lacks.
void SoldierBodyPartOffsetMatrix(BodyPartTableGetter table, KaMatrix* out, int32_t part);
