// Gun demo recordings: the file read by the replay start the game uses (GunMgr_StartDemoReplay),
// then the recording played through the gun manager's frames for its whole length and one frame
// past it; the first block also plays from a registered demo slot and through the import record.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/pause_mgr.h"
#include "cabinet/gun/gun_demo_file.h"
#include "cabinet/gun/gun_demo_recording.h"
#include "cabinet/gun/gun_mgr.h"
#include "framework/task/ml_task.h"
#include "framework/task/ml_task_system.h"
#include "fuzz_memory_file.h"
#include "fuzz_target.h"

namespace fuzz_demo_input {

// A recording of `frames` frames in the file order: aim sweeping, the trigger pulled every third
// frame, a swing every fifth, and generator states that change each frame.
std::vector<uint8_t> MadeRecording(int frames) {
    std::vector<uint8_t> out;
    for (int first = 0; first < frames; first += GUN_DEMO_FRAMES) {
        GunDemoBlock block{};
        for (int f = 0; f < GUN_DEMO_FRAMES; ++f) {
            const int i = first + f < frames ? first + f : frames - 1;  // the last frame repeated
            block[f * 2] = static_cast<uint8_t>(16 * i);
            block[f * 2 + 1] = static_cast<uint8_t>(255 - 9 * i);
            block[8 + f] = static_cast<uint8_t>((i % 3 == 0 ? 0x1 : 0) | (i % 5 == 0 ? 0xC : 0) | (i == 2 ? 0x2 : 0));
            const float swing = i % 5 == 0 ? 0.75f : 0.0f;
            std::memcpy(&block[12 + f * 4], &swing, sizeof(swing));
            for (int b = 0; b < 16; ++b) {
                block[28 + f * 16 + b] = static_cast<uint8_t>(i * 31 + b);
                block[92 + f * 16 + b] = static_cast<uint8_t>(i * 17 + 3 * b);
            }
        }
        uint8_t bytes[GUN_DEMO_BLOCK_SIZE];
        GunDemoFile_Format(block, bytes);
        out.insert(out.end(), bytes, bytes + GUN_DEMO_BLOCK_SIZE);
    }
    return out;
}

// The first blocks of stage 1's recorded play, when the source tree is at hand.
std::vector<uint8_t> StageOneOpening(size_t blocks) {
    const std::filesystem::path path =
        std::filesystem::path(__FILE__).parent_path() / "../../tools/sample_data/stage1_gun_demo.bin";
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() > blocks * GUN_DEMO_BLOCK_SIZE) bytes.resize(blocks * GUN_DEMO_BLOCK_SIZE);
    return bytes;
}

std::vector<FuzzSeed> Seeds() {
    std::vector<FuzzSeed> seeds = {
        {"one_block.bin", MadeRecording(4)},
        {"nine_frames.bin", MadeRecording(9)},
        {"forty_frames.bin", MadeRecording(40)},
    };
    std::vector<uint8_t> stage = StageOneOpening(16);
    if (!stage.empty()) seeds.push_back({"stage1_opening.bin", std::move(stage)});
    return seeds;
}

struct Rig {
    Rig() {
        FuzzQuietEngineOutput();
        g_CPauseMgr.Init();
        root = new MlTask(&tasks);
        GunMgr_Create(root);
    }
    MlTaskSystem tasks;
    MlTask* root = nullptr;
    FuzzMemoryFile file{"fuzz_demo.bin"};
};

Rig& TheRig() {
    static Rig rig;
    return rig;
}

void EndDemo(CGunMgr* mgr) {
    mgr->m_DemoTape.reset();
    for (GunDemoSlot& slot : mgr->m_DemoSlots) slot = GunDemoSlot{};
    GunMgr_SetDemoId(-1);
    GunMgr_RequestDemoMode(DEMOMODE_NONE);
    mgr->Main();
}

void Run(const uint8_t* data, size_t size) {
    Rig& rig = TheRig();
    CGunMgr* mgr = GunMgr_Get();
    if (mgr == nullptr || !rig.file.Store(data, size)) return;
    std::string error;
    if (!GunMgr_StartDemoReplay(rig.file.Path(), &error)) return;
    volatile uint32_t sink = 0;
    const uint64_t frames = mgr->m_DemoTape->Frames();
    for (uint64_t frame = 0; frame <= frames; ++frame) {
        mgr->Main();
        const GunRecord* record = GunMgr_GetRecord(0, 0);
        sink = sink + record->ShotX + record->ShotPress + static_cast<uint32_t>(record->SwingRate);
    }

    // The first block as a registered demo slot, and through the import record.
    GunDemoBlock block{};
    if (GunDemoFile_Parse(data, GUN_DEMO_BLOCK_SIZE, &block, &error)) {
        mgr->m_DemoTape.reset();
        GunMgr_RegisterDemoData(1, block.data());
        GunMgr_SetDemoId(1);
        GunMgr_RequestDemoMode(DEMOMODE_PLAY);
        for (int frame = 0; frame <= GUN_DEMO_FRAMES; ++frame) mgr->Main();
        GunDemoImportPlayer player(block);
        for (int frame = 0; frame <= GUN_DEMO_FRAMES; ++frame) {
            player.Step();
            mgr->Main();
            sink = sink + GunMgr_GetRecord(0, 0)->ShotY;
        }
    }
    EndDemo(mgr);
    (void)sink;
}

}  // namespace fuzz_demo_input

VO_FUZZ_TARGET(demo_input)
