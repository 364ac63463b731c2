// The sprite database "sprdb.bin": the parse the sprite manager runs, then every set looked up by
// id and by slot, and every sprite and texture by id, by runtime handle and by name.
#include <cstring>
#include <string>
#include <vector>

#include "datakit/farc_writer.h"
#include "fuzz_target.h"
#include "ui2d/sprite/sprite_database.h"

namespace fuzz_sprite_database {

using testsupport::BuildSpriteDatabase;
using testsupport::SprDbSet;

// The sets are listed out of id order, as are the sprites and textures within SET_HUD. SET_LAST
// gives two sprites the same id, 0xFFFF, under different names.
std::vector<FuzzSeed> Seeds() {
    auto bytes = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); };
    const std::vector<SprDbSet> sets = {
        {7, "SET_HUD", "spr_hud.farc", {{30, "GAUGE"}, {4, "FRAME"}, {12, "ICON"}}, {{0x10005, "TEX_B"}, {0x10001, "TEX_A"}}},
        {2, "SET_LOGO", "SPR_LOGO.farc", {{0, "LOGO"}}, {{0x10000, "TEX_LOGO"}}},
        {9, "SET_EMPTY", "spr_empty.farc", {}, {}},
        {0x7FF, "SET_LAST", "spr_last.farc", {{0xFFFF, "TOP"}, {0xFFFF, "TWIN"}}, {{0x1FFFF, "TEX_TOP"}}},
    };
    // Besides the full table, the seeds cover a single set, a set without sprites or textures, and
    // a database with no sets.
    return {{"sets.bin", bytes(BuildSpriteDatabase(sets))},
            {"one.bin", bytes(BuildSpriteDatabase({sets[1]}))},
            {"empty-set.bin", bytes(BuildSpriteDatabase({sets[2]}))},
            {"none.bin", bytes(BuildSpriteDatabase({}))}};
}

// Measuring the length reads the name up to its terminator, so a dangling or unterminated string
// is exercised rather than just its pointer. Null adds 0.
uint32_t Touch(const char* name) {
    return name != nullptr ? static_cast<uint32_t>(std::strlen(name)) : 0;
}

// Looks up each item by id, follows the resulting handle back to an id and a name, then repeats
// the handle lookup by list position. The results are only summed, not compared, and the unsigned
// sum may wrap harmlessly.
uint32_t WalkItems(const std::vector<SpriteItem>& items, uint32_t setId, uint32_t slot, bool textures) {
    uint32_t sum = 0;
    for (const SpriteItem& item : items) {
        sum += static_cast<uint32_t>(item.name.size());
        if (textures) {
            const uint32_t id = (setId << kSpriteIdShift) | (item.first & kSpriteLocalMask);
            const int32_t handle = SpriteDatabase_TextureHandle(id);
            sum += Touch(SpriteDatabase_TextureName(id)) + static_cast<uint32_t>(handle);
            // A negative handle is skipped, because the cast to unsigned would turn it into a huge
            // value.
            if (handle >= 0) {
                sum += static_cast<uint32_t>(SpriteDatabase_TextureIdOfHandle(static_cast<uint32_t>(handle)));
                sum += Touch(SpriteDatabase_TextureNameOfHandle(static_cast<uint32_t>(handle)));
            }
            sum += Touch(SpriteDatabase_SpriteName(id));  // the other kind answers null
        } else {
            const uint32_t id = (setId << kSpriteIdShift) | (item.first & kSpriteLocalMask);
            const int32_t handle = SpriteDatabase_SpriteHandle(id);
            sum += Touch(SpriteDatabase_SpriteName(id)) + static_cast<uint32_t>(handle);
            if (handle >= 0) {
                sum += static_cast<uint32_t>(SpriteDatabase_SpriteIdOfHandle(static_cast<uint32_t>(handle)));
                sum += Touch(SpriteDatabase_SpriteNameOfHandle(static_cast<uint32_t>(handle)));
            }
        }
    }
    // Handles by position in the slot's lists.
    for (uint32_t i = 0; i < items.size(); ++i) {
        // Built from slot and index without an id lookup, so items sharing an id are still
        // addressed separately. In SET_LAST, TOP and TWIN give one handle when looked up by id,
        // but use indexes 0 and 1 here.
        const uint32_t handle = (slot << kSpriteIdShift) | i;
        sum += static_cast<uint32_t>(textures ? SpriteDatabase_TextureIdOfHandle(handle)
                                              : SpriteDatabase_SpriteIdOfHandle(handle));
    }
    return sum;
}

void Run(const uint8_t* data, size_t size) {
    static const bool quiet = (FuzzQuietEngineOutput(), true);
    (void)quiet;
    // The lookups take no database argument, so the parse has to fill this shared instance rather
    // than a local one.
    SpriteDatabase& database = SpriteDatabase_Get();
    volatile uint32_t sink = 0;
    if (SpriteDatabase_Parse(data, size, &database)) {
        uint32_t sum = 0;
        for (const auto& [setId, info] : database.bySetId) {
            // The result is dereferenced without a null test, so every key of bySetId must be
            // found by this lookup; a miss would crash the run.
            const SpriteSetInfo* found = SpriteDatabase_FindBySetId(setId);
            const int32_t slot = SpriteDatabase_SlotOfSet(setId);
            sum += static_cast<uint32_t>(slot) + static_cast<uint32_t>(found->name.size() + found->fileName.size());
            sum += static_cast<uint32_t>(SpriteDatabase_SetOfSlot(static_cast<uint32_t>(slot)));
            sum += WalkItems(info.sprites, setId, static_cast<uint32_t>(slot), false);
            sum += WalkItems(info.textures, setId, static_cast<uint32_t>(slot), true);
        }
        for (const auto& [slot, info] : database.bySlot) {
            const SpriteSetInfo* found = SpriteDatabase_FindBySlot(slot);
            sum += found->first + static_cast<uint32_t>(info.sprites.size() + info.textures.size());
        }
        // The volatile store keeps the sum in use, so the compiler can't discard the work that
        // produced it.
        sink = sum;
    }
    (void)sink;
    // Runs after a rejected parse as well, since the database outlives this call and leftover
    // entries would make the next input's result depend on this one.
    SpriteDatabase_Clear(&database);
}

}  // namespace fuzz_sprite_database

VO_FUZZ_TARGET(sprite_database)
