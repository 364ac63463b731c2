#include "vfx/effect/effect_data.h"

#include <cstring>
#include <vector>

#include "effect/scene/pxq_play_forester.h"
#include "framework/base/vo_debug.h"
#include "game/data_container.h"
#include "game/data_mgr.h"

namespace {

inline constexpr char kFileListTag[4] = {'F', 'I', 'L', 'S'};

}  // namespace

int32_t PlixEffectData_AddTo(PxqPlayForester* player, const PlixEffectData* data) {
    if (player == nullptr || data == nullptr) return -1;
    if (data->GetTag() != KA_TAG_DATA_CONTAINER) {
        VoPrintWarning("PlixEffect: resource is not an effect data set");
        return -1;
    }
    const auto* container = static_cast<const CDataContainer*>(data);
    const auto* block = static_cast<const uint8_t*>(container->GetDataBlock());
    const uint32_t size = container->GetBlockSize();
    int32_t id = -1;
    if (block != nullptr && size >= 8 && std::memcmp(block, kFileListTag, 4) == 0) {
        // The bank raised the file list's size word so that its copy takes the chunks after it;
        // the set is walked with the size the file was written with.
        std::vector<uint8_t> set(block, block + size);
        uint32_t word = 0;
        std::memcpy(&word, set.data() + 4, 4);
        word = word >= DATA_MGR_FILE_LIST_EXTRA ? word - DATA_MGR_FILE_LIST_EXTRA : 0;
        std::memcpy(set.data() + 4, &word, 4);
        id = player->AddData(set.data(), uint64_t{size}, 0);
    } else {
        id = player->AddData(block, uint64_t{size}, 0);
    }
    if (id < 0) VoPrintWarning("PlixEffect: effect data set refused");
    return id;
}
