// The gun manager: one gun record per player per frame from the light-gun joystick (or the mouse
// on a machine without it), with auto-play aiming and the demo input step.
#pragma once

#include <cstdint>
#include <memory>

#include "framework/task/ml_task.h"

inline constexpr int32_t GUN_SOURCE_MOUSE = 1;
inline constexpr int32_t GUN_SOURCE_NONE = 4;
inline constexpr int32_t GUN_SOURCE_JOYSTICK = 5;
// The frame counter restarts at 0 when it would pass this (24 hours at 60 frames per second).
inline constexpr int32_t GUN_FRAME_COUNTER_LIMIT = 5184000;
inline constexpr int32_t GUN_GAME_MODE = 6;

inline constexpr int32_t DEMOMODE_NONE = 0;
inline constexpr int32_t DEMOMODE_PLAY = 1;
inline constexpr int32_t DEMOMODE_REC = 2;
inline constexpr int32_t DEMOMODE_IMPORT = 3;
inline constexpr int32_t GUN_DEMO_SLOTS = 4;
inline constexpr int32_t GUN_DEMO_FRAMES = 4;

struct GunRecord {
    int32_t source;  // 0
    uint8_t ShotX;   // 4
    uint8_t ShotY;   // 5
    uint8_t spare[2];
    int32_t ShotOn;       // 8
    int32_t ShotPress;    // 12
    int32_t ReloadOn;     // 16
    int32_t ReloadPress;  // 20
    int32_t SWOn;         // 24
    int32_t Swing;        // 28
    int32_t YSwing;       // 32
    float SwingRate;      // 36
    int32_t StartOn;      // 40
    int32_t StartPress;   // 44
    int32_t Lever1On;     // 48
    int32_t Lever1Press;  // 52
    int32_t Lever2On;     // 56
    int32_t Lever2Press;  // 60
};
static_assert(sizeof(GunRecord) == 64);

// Zeroes everything but the source, ShotPress and ReloadPress.
void GunRecord_Clear(GunRecord* record);

// Calibration record: lo X, hi X, lo Y, hi Y. An empty range (hi equal to lo) aims at the centre
// (128); a wrapped range (hi below lo) wraps the result modulo 256 as the byte conversion does.
void GunCalib_Apply(uint8_t a, uint8_t b, const uint8_t calibration[4], uint8_t* shotX, uint8_t* shotY);

// A registered demo block (164 bytes, four frames):
//   0    8  ShotX, ShotY of frames 0 to 3
//   8    4  flag byte per frame: bit 0 ShotOn, bit 1 YSwing, bit 2 SWOn, bit 3 Swing
//   12  16  float per frame, nonzero on a swing frame
//   28  64  per frame the 64-bit float and integer states of the scene layer's generators
//   92  64  per frame the 64-bit float and integer states of the game's generators
//   156  8  kept and written, not played
inline constexpr int32_t GUN_DEMO_BLOCK_SIZE = 164;
struct GunDemoSlot {
    const uint8_t* aim;
    const uint8_t* flags;
    const uint8_t* swing;
    const uint8_t* sceneSeeds;
    const uint8_t* gameSeeds;
    const uint8_t* extra;
};

// A block's parts (the registered layout) and the two halves of playing one of its frames: the
// aim and flag bits, then the swing rate and the generators' states.
GunDemoSlot GunDemo_SlotOf(const uint8_t* block);
void GunDemo_ApplyInput(const GunDemoSlot& slot, int32_t frame, GunRecord* record);
void GunDemo_ApplySwingAndSeeds(const GunDemoSlot& slot, int32_t frame, GunRecord* record);

class GunDemoRecorder;
class GunDemoTape;

struct GunAutoAimState {
    int32_t ringCounter;
    float cycleTimer;
    float point[2];
    float ring[30][2];
};
inline constexpr int32_t GUN_AUTO_AIM_RING = 30;

class CGunMgr : public MlTask {
public:
    explicit CGunMgr(MlTask* parent);
    ~CGunMgr() override;
    void Main() override;

    void UpdateRecord(GunRecord* record, int32_t player);
    void AutoAim(GunRecord* record, int32_t player);
    void TakeDemoRequest();
    void DemoStep(GunRecord* record);
    void PrintRecord(const GunRecord& record) const;

    GunRecord m_Records[2][2];  // [bank][player]
    GunRecord m_Import;
    int32_t m_AimOverride = 0;
    GunAutoAimState m_AutoAim[2];
    int32_t m_DemoMode = DEMOMODE_NONE;
    int32_t m_RequestedDemoMode = -1;
    int32_t m_DemoCounter = 0;
    int32_t m_DemoId = -1;
    GunDemoSlot m_DemoSlots[GUN_DEMO_SLOTS] = {};
    // The long recording being made, or played in place of the slots; null when none.
    std::unique_ptr<GunDemoRecorder> m_DemoRecorder;
    std::unique_ptr<GunDemoTape> m_DemoTape;

private:
    void ReadMouse(GunRecord* record) const;
    void ReadJoystick(GunRecord* record, int32_t player) const;
    void ReportStatistics(const GunRecord& record, int32_t player, int32_t wasShotOn, int32_t wasSwingOn) const;
};

extern int32_t g_GunFrameCounter;

MlTask* GunMgr_Create(MlTask* parent);
void GunMgr_Kill();
CGunMgr* GunMgr_Get();

// Accessors: player 0 or 1; bank 0 the game input, nonzero bank 1 (this frame's input before the
// demo step). Without the manager every answer is 0 (positions 0, 0).
void GunMgr_GetShotPosition(float* x, float* y, uint8_t player, int32_t bank);
void GunMgr_GetShotPositionNormalized(float* x, float* y, uint8_t player, int32_t bank);
void GunMgr_GetShotBytes(uint8_t* x, uint8_t* y, uint8_t player, int32_t bank);
int32_t GunMgr_IsShotOn(uint8_t player, int32_t bank, int32_t autoPull);
int32_t GunMgr_IsShotPressed(uint8_t player, int32_t bank);
int32_t GunMgr_IsReloadOn(uint8_t player, int32_t bank);
int32_t GunMgr_IsReloadPressed(uint8_t player, int32_t bank);
int32_t GunMgr_IsSwingOn(uint8_t player, int32_t bank);
int32_t GunMgr_IsSwing(uint8_t player, int32_t bank);
int32_t GunMgr_IsYSwing(uint8_t player, int32_t bank);
int32_t GunMgr_IsStartOn(uint8_t player, int32_t bank);
int32_t GunMgr_IsStartPressed(uint8_t player, int32_t bank);
int32_t GunMgr_IsLever1On(uint8_t player, int32_t bank);
int32_t GunMgr_IsLever1Pressed(uint8_t player, int32_t bank);
int32_t GunMgr_IsLever2On(uint8_t player, int32_t bank);
int32_t GunMgr_IsLever2Pressed(uint8_t player, int32_t bank);
float GunMgr_GetSwingRate(uint8_t player, int32_t bank);
// The gun's alternate trigger input is its swing contact: held, and newly pressed.
inline int32_t GunMgr_IsAltTriggerOn(uint8_t player, int32_t bank) { return GunMgr_IsSwingOn(player, bank); }
inline int32_t GunMgr_IsAltTriggerPressed(uint8_t player, int32_t bank) { return GunMgr_IsSwing(player, bank); }
// The record itself, null without the manager or for a player other than 0 and 1.
const GunRecord* GunMgr_GetRecord(uint8_t player, int32_t bank);

void GunMgr_ResetPlayer(uint8_t player);
// Clears the layer's automatic-trigger state of the player. The layer keeps none of its own (the
// automatic pull is asked of the player's automatic trigger in GunMgr_IsShotOn), so nothing changes.
void GunMgr_ResetAutoPull(uint8_t player);
void GunMgr_SetAimBytes(uint8_t x, uint8_t y, uint8_t player);
void GunMgr_ClearAimOverride();
void GunMgr_RequestDemoMode(int32_t mode);
// The mode controller's name for the demo-mode request it makes at its creation (mode 0).
inline void GunMgr_SetInputMode(int32_t mode) {
    GunMgr_RequestDemoMode(mode);
}
int32_t GunMgr_GetDemoMode();  // -1 without the manager
// The demo to play; -1 (none) unless a caller chose one with GunMgr_SetDemoId.
int32_t GunMgr_GetDemoId();
void GunMgr_SetDemoId(int32_t demoId);
void GunMgr_RegisterDemoData(int32_t slot, const uint8_t* block);
void GunMgr_SetImportRecord(uint8_t shotX, uint8_t shotY, int32_t shotOn, int32_t swingOn, int32_t reloadOn,
                            float swingRate);
// Writes "demodat%02x.txt" (the first free number) and one "demodat%02x.bin" per slot with data
// into the current directory; the number of data files written, -1 when a file failed.
int32_t GunMgr_WriteDemoFiles();
void GunMgr_PrintDemoMode(int32_t mode, int32_t counter, int32_t demoId);
