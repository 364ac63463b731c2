#include "support/ui2d/a2d_scene_loader.h"

#include <algorithm>
#include <filesystem>
#include <string>

#include "support/platform/win32/temp_dir.h"
#include "datakit/aet_writer.h"
#include "ui2d/anim/a2d_slots.h"
#include "ui2d/anim/aet_database.h"
#include "ui2d/file/file_manager.h"

namespace testsupport {

namespace {

AetSceneSpec PlainScene(float frames) {
    AetSceneSpec scene;
    scene.endFrame = frames;
    AetVideoSpec video;
    video.width = 4, video.height = 4;
    scene.videos = {video};
    AetLayerSpec layer;
    layer.source = 0;
    layer.endFrame = frames;
    scene.compositions = {{{layer}}};
    return scene;
}

}  // namespace

testing::AssertionResult LoadA2dScenes(const TempDir& dataFolder, const std::vector<A2dSetScenes>& sets,
                                       float frames) {
    std::vector<AetDbSet> entries;
    for (const A2dSetScenes& set : sets) {
        std::vector<uint32_t> ids = set.sceneIds;
        std::sort(ids.begin(), ids.end());
        const std::string number = std::to_string(set.setId);
        AetDbSet entry{set.setId, "SET_" + number, "aet_" + number + ".farc", 0, {}};
        for (uint32_t id : ids) entry.scenes.push_back({id, "SCENE_" + std::to_string(id)});
        const std::vector<AetSceneSpec> scenes(ids.size(), PlainScene(frames));
        dataFolder.Write("fs/auth2d/" + entry.fileName, BuildAetSetArchive(BuildAetBin(scenes).bytes));
        entries.push_back(entry);
    }
    dataFolder.Write("fs/auth2d/aetdb.bin", BuildAetDatabase(entries));
    a2d::InitDatabase();
    for (const A2dSetScenes& set : sets) {
        a2d::LoadSet(set.setId);
        for (int i = 0; i < 1000 && a2d::UpdateSetLoad(set.setId); ++i) FileManager_Step();
        if (!a2d::IsSetLoaded(set.setId))
            return testing::AssertionFailure() << "set " << set.setId << " did not load";
        for (uint32_t id : set.sceneIds) {
            if (a2d::GetScene(static_cast<int32_t>((set.setId << 16) | id)) == nullptr)
                return testing::AssertionFailure()
                       << "scene " << id << " of set " << set.setId << " is missing";
        }
    }
    return testing::AssertionSuccess();
}

testing::AssertionResult A2dSlotData::Start(const TempDir& dataFolder, const std::vector<int32_t>& slots,
                                            float frames) {
    const std::filesystem::path workingFolder = std::filesystem::current_path();
    testing::AssertionResult started = m_Session.Start(dataFolder);
    if (!started) return started;
    A2dMgr_InitSlots();
    std::vector<A2dSetScenes> sets;
    for (int32_t slot : slots) {
        const A2dSlotDef* def = A2dMgr_GetSlotDef(slot);
        if (def == nullptr || def->sceneId == -1)
            return testing::AssertionFailure() << "slot " << slot << " plays no scene";
        const uint32_t setId = static_cast<uint32_t>(def->sceneId) >> 16;
        const uint32_t sceneId = static_cast<uint32_t>(def->sceneId) & 0xFFFFu;
        auto set = std::find_if(sets.begin(), sets.end(),
                                [setId](const A2dSetScenes& s) { return s.setId == setId; });
        if (set == sets.end()) set = sets.insert(sets.end(), A2dSetScenes{setId, {}});
        if (std::find(set->sceneIds.begin(), set->sceneIds.end(), sceneId) == set->sceneIds.end())
            set->sceneIds.push_back(sceneId);
    }
    testing::AssertionResult loaded = LoadA2dScenes(dataFolder, sets, frames);
    // The scenes are in memory now: the test's own working folder comes back.
    std::filesystem::current_path(workingFolder);
    return loaded;
}

}  // namespace testsupport
