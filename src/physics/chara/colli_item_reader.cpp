/*
 * Looks up a bank item, accepts it only as one of two collision kinds, and returns a view into the
 * container's block without copying the payload.
 */
#include "physics/chara/colli_item_reader.h"

#include "framework/base/vo_debug.h"
#include "game/data_mgr.h"
#include "scenegfx/container/ka_container.h"
#include "scenegfx/ka_bank_services.h"

bool ColliItem_GetPayload(int32_t bank, int32_t item, const char* who, ColliItemBytes* out) {
    const int32_t kind = DataMgr_GetEntryKind(bank, item);
    KaContainer* container = DataMgr_GetCameraMotion(bank, item);
    if (container == nullptr || container->GetDataBlock() == nullptr) {
        VoPrintError("%s: no item %d in bank %d", who, item, bank);
        return false;
    }
    if (kind != BANK_ENTRY_KCCL && kind != BANK_ENTRY_KBCL) {
        VoPrintError("%s: item %d of bank %d is not collision data", who, item, bank);
        return false;
    }
    // The bank loader checked the entry against its image and copied it whole.
    const auto* block = static_cast<const uint8_t*>(container->GetDataBlock());
    uint32_t size = 0;
    uint32_t offset = 0;
    std::memcpy(&size, block + 4, 4);
    std::memcpy(&offset, block + 8, 4);
    out->data = static_cast<const uint8_t*>(KaContainer_GetPayload(container));
    out->size = size;
    // The container's payload pointer must match the offset stored in the entry. A mismatch
    // returns false without a message, with out already filled in.
    return out->data == block + offset;
}
