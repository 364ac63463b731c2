// Demo input: registered blocks of recorded gun input played into the first player's record
// together with the generator states of each frame, an imported record, and the file writer.
#include <cstdio>
#include <cstring>

#include "app/pause_mgr.h"
#include "cabinet/gun/game_random.h"
#include "cabinet/gun/gun_demo_recording.h"
#include "cabinet/gun/gun_mgr.h"
#include "framework/base/vo_debug.h"
#include "platform/win32/host_path.h"
#include "scenegfx/font/ka_debug_text.h"
#include "scenegfx/math/ka_random.h"

namespace {

// Byte offsets of the parts inside one registered block. The spacing gives room for four frames:
// aim takes 2 bytes a frame, flags 1, swing a 4-byte float, and both seed parts 16. GunDemo_SlotOf
// turns these offsets into pointers, so a change here must match the sizes in
// GunMgr_WriteDemoFiles.
constexpr int32_t kDemoAimOffset = 0;
constexpr int32_t kDemoFlagOffset = 8;
constexpr int32_t kDemoSwingOffset = 12;
constexpr int32_t kDemoSceneSeedOffset = 28;
constexpr int32_t kDemoGameSeedOffset = 92;
constexpr int32_t kDemoExtraOffset = 156;
constexpr int32_t kDemoMarkerLimit = 256;

// Indexed by the mode value, so the order must follow the DEMOMODE constants.
const char* const kDemoModeNames[] = {"DEMOMODE_NONE", "DEMOMODE_PLAY", "DEMOMODE_REC", "DEMOMODE_IMPORT"};

uint64_t DemoLoad64(const uint8_t* bytes) {
    uint64_t value = 0;
    // Runs from the last byte down, so byte 0 ends up lowest: 01 02 followed by zeros reads as
    // 0x0201.
    for (int i = 7; i >= 0; --i) value = value << 8 | bytes[i];
    return value;
}

float DemoLoadFloat(const uint8_t* bytes) {
    uint32_t bits = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                    static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

// A pair is 16 bytes: the float generator's state first, then the integer one's. The setters take
// the low half before the high half.
void DemoSetSeeds(const uint8_t* pair, uint64_t (*setFloat)(uint32_t, uint32_t),
                  uint64_t (*setInt)(uint32_t, uint32_t)) {
    uint64_t floatState = DemoLoad64(pair);
    uint64_t intState = DemoLoad64(pair + 8);
    setFloat(static_cast<uint32_t>(floatState), static_cast<uint32_t>(floatState >> 32));
    setInt(static_cast<uint32_t>(intState), static_cast<uint32_t>(intState >> 32));
}

bool WriteDemoPart(std::FILE* file, const uint8_t* part, size_t size) {
    return std::fwrite(part, 1, size, file) == size;
}

}  // namespace

// Applies a pending mode, with -1 meaning that none is waiting. Starting a mode rewinds to frame
// 0, while a change to DEMOMODE_NONE leaves the counter where it stopped.
void CGunMgr::TakeDemoRequest() {
    if (m_RequestedDemoMode == -1) return;
    m_DemoMode = m_RequestedDemoMode;
    if (m_DemoMode != DEMOMODE_NONE) m_DemoCounter = 0;
    m_RequestedDemoMode = -1;
}

void CGunMgr::PrintRecord(const GunRecord& record) const {
    KaDebugPrintf(400, 208, "ShotX    = %d  ShotY       = %d", record.ShotX, record.ShotY);
    KaDebugPrintf(400, 216, "ShotOn   = %d  ShotPress   = %d", record.ShotOn, record.ShotPress);
    KaDebugPrintf(400, 224, "ReloadOn = %d  ReloadPress = %d", record.ReloadOn, record.ReloadPress);
    KaDebugPrintf(400, 232, "SWOn     = %d  Swing       = %d", record.SWOn, record.Swing);
    KaDebugPrintf(400, 240, "YSwing   = %d  SwingRate   = %f", record.YSwing, static_cast<double>(record.SwingRate));
    KaDebugPrintf(400, 248, "StartOn  = %d                  ", record.StartOn);
}

GunDemoSlot GunDemo_SlotOf(const uint8_t* block) {
    return GunDemoSlot{block + kDemoAimOffset,      block + kDemoFlagOffset,     block + kDemoSwingOffset,
                       block + kDemoSceneSeedOffset, block + kDemoGameSeedOffset, block + kDemoExtraOffset};
}

void GunDemo_ApplyInput(const GunDemoSlot& slot, int32_t frame, GunRecord* record) {
    record->ShotX = slot.aim[frame * 2];
    record->ShotY = slot.aim[frame * 2 + 1];
    // One byte holds four switches: 0x5 turns on ShotOn and SWOn and clears YSwing and Swing.
    const uint8_t flags = slot.flags[frame];
    record->ShotOn = (flags & 0x1) != 0;
    record->YSwing = (flags & 0x2) != 0;
    record->SWOn = (flags & 0x4) != 0;
    record->Swing = (flags & 0x8) != 0;
}

void GunDemo_ApplySwingAndSeeds(const GunDemoSlot& slot, int32_t frame, GunRecord* record) {
    // Only zero or nonzero matters in the recorded rate: 0.7 plays back as 2.0.
    record->SwingRate = DemoLoadFloat(slot.swing + frame * 4) != 0.0f ? 2.0f : 0.0f;
    // Putting back both generator pairs makes draws that follow start from the states stored for
    // this frame.
    DemoSetSeeds(slot.sceneSeeds + frame * 16, KaMathSetFloatSeed, KaMathSetIntSeed);
    DemoSetSeeds(slot.gameSeeds + frame * 16, GameSetFloatSeed, GameSetIntSeed);
}

// Import replaces the whole record and works even while paused. Recording reads the record and
// leaves the choice about pauses to the recorder. In play mode a tape takes precedence over the
// registered slots.
void CGunMgr::DemoStep(GunRecord* record) {
    if (m_DemoMode == DEMOMODE_IMPORT) {
        *record = m_Import;
        return;
    }
    const bool running = g_CPauseMgr.IsRunning(1);
    if (m_DemoMode == DEMOMODE_REC) {
        if (m_DemoRecorder != nullptr) m_DemoRecorder->Capture(*record, running);
        return;
    }
    if (m_DemoMode != DEMOMODE_PLAY) return;
    if (m_DemoTape != nullptr) {
        m_DemoTape->Play(record, running);
        return;
    }
    int32_t demo = GunMgr_GetDemoId();
    if (demo < 0 || demo >= GUN_DEMO_SLOTS || m_DemoSlots[demo].aim == nullptr) return;
    const GunDemoSlot& slot = m_DemoSlots[demo];
    const int32_t frame = m_DemoCounter;
    GunDemo_ApplyInput(slot, frame, record);
    PrintRecord(*record);
    GunDemo_ApplySwingAndSeeds(slot, frame, record);
    PrintRecord(*record);
    // The counter stops at the last frame, so its input and seeds are applied again on later
    // calls. A pause likewise repeats the current frame.
    if (running && m_DemoCounter < GUN_DEMO_FRAMES - 1) ++m_DemoCounter;
}

// Only notes the wish; TakeDemoRequest makes the change. A later request replaces one still
// waiting, and -1 withdraws it.
void GunMgr_RequestDemoMode(int32_t mode) {
    if (CGunMgr* mgr = GunMgr_Get()) mgr->m_RequestedDemoMode = mode;
}

int32_t GunMgr_GetDemoMode() {
    CGunMgr* mgr = GunMgr_Get();
    return mgr != nullptr ? mgr->m_DemoMode : -1;
}

int32_t GunMgr_GetDemoId() {
    CGunMgr* mgr = GunMgr_Get();
    return mgr != nullptr ? mgr->m_DemoId : -1;
}

void GunMgr_SetDemoId(int32_t demoId) {
    if (CGunMgr* mgr = GunMgr_Get()) mgr->m_DemoId = demoId;
}

void GunMgr_RegisterDemoData(int32_t slot, const uint8_t* block) {
    CGunMgr* mgr = GunMgr_Get();
    if (mgr == nullptr || slot < 0 || slot >= GUN_DEMO_SLOTS || block == nullptr) return;
    // The slot keeps pointers into the block and copies nothing, so the block must stay in memory
    // while it is registered.
    mgr->m_DemoSlots[slot] = GunDemo_SlotOf(block);
}

void GunMgr_SetImportRecord(uint8_t shotX, uint8_t shotY, int32_t shotOn, int32_t swingOn, int32_t reloadOn,
                            float swingRate) {
    CGunMgr* mgr = GunMgr_Get();
    if (mgr == nullptr) return;
    // Fields not set here, such as ShotPress, keep their earlier values in m_Import and reach the
    // player's record with the rest.
    mgr->m_Import.ShotX = shotX;
    mgr->m_Import.ShotY = shotY;
    mgr->m_Import.ShotOn = shotOn;
    mgr->m_Import.SWOn = swingOn;
    mgr->m_Import.ReloadOn = reloadOn;
    mgr->m_Import.SwingRate = swingRate;
}

int32_t GunMgr_WriteDemoFiles() {
    CGunMgr* mgr = GunMgr_Get();
    if (mgr == nullptr) return 0;
    char name[32];
    // Looks for the first marker name that cannot be opened for reading. If all 256 exist, name
    // still holds demodatff.txt and that file is emptied and reused.
    for (int32_t i = 0; i < kDemoMarkerLimit; ++i) {
        std::snprintf(name, sizeof(name), "demodat%02x.txt", i);
        std::FILE* existing = std::fopen(win32::ResolveHostPath(name).c_str(), "rb");
        if (existing == nullptr) break;
        std::fclose(existing);
    }
    std::FILE* marker = std::fopen(win32::ResolveHostPath(name).c_str(), "wb");
    if (marker == nullptr) {
        VoPrintError("GunMgr: cannot create %s", name);
        return -1;
    }
    std::fclose(marker);
    int32_t written = 0;
    for (int32_t slot = 0; slot < GUN_DEMO_SLOTS; ++slot) {
        const GunDemoSlot& data = mgr->m_DemoSlots[slot];
        if (data.aim == nullptr) continue;
        std::snprintf(name, sizeof(name), "demodat%02x.bin", slot);
        std::FILE* file = std::fopen(win32::ResolveHostPath(name).c_str(), "wb");
        if (file == nullptr) {
            VoPrintError("GunMgr: cannot write %s", name);
            return -1;
        }
        // The file order differs from the block: swing goes last here but sits at offset 12 there,
        // so a written file cannot be registered as a block unchanged.
        bool ok = WriteDemoPart(file, data.aim, 8) && WriteDemoPart(file, data.flags, 4) &&
                  WriteDemoPart(file, data.sceneSeeds, 64) && WriteDemoPart(file, data.gameSeeds, 64) &&
                  WriteDemoPart(file, data.extra, 8) && WriteDemoPart(file, data.swing, 16);
        // fclose writes out buffered data and can fail, so its result counts. It stands first so
        // that the file is closed even after a failed write.
        ok = std::fclose(file) == 0 && ok;
        if (!ok) {
            VoPrintError("GunMgr: cannot write %s", name);
            // Files already written for lower slots stay on disk.
            return -1;
        }
        ++written;
    }
    return written;
}

void GunMgr_PrintDemoMode(int32_t mode, int32_t counter, int32_t demoId) {
    // A mode outside the table prints an empty name instead of reading past the array.
    const char* name = mode >= 0 && mode <= DEMOMODE_IMPORT ? kDemoModeNames[mode] : "";
    KaDebugPrintf(400, 200, "Demo Mode = %s  m_democnt = %d  demoid = %d", name, counter, demoId);
}
