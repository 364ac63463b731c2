// Demo-input files as the recorder writes them ("demodat%02x.bin", GunMgr_WriteDemoFiles): 164
// bytes in the file order
//   0     8  ShotX, ShotY of frames 0 to 3
//   8     4  flag byte per frame: bit 0 ShotOn, bit 1 YSwing, bit 2 SWOn, bit 3 Swing
//   12   64  per frame the scene layer's generator states
//   76   64  per frame the game's generator states
//   140   8  kept bytes
//   148  16  float per frame, nonzero on a swing frame
// read back into the registered block layout, and a player of such a block through the import
// record.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "cabinet/gun/gun_mgr.h"

using GunDemoBlock = std::array<uint8_t, GUN_DEMO_BLOCK_SIZE>;

// A file's bytes into the block layout (the one GunMgr_RegisterDemoData takes). Flag bits above
// the four a frame has are kept and ignored by playback. False with a message for a wrong size or
// a swing value that is not a finite number.
bool GunDemoFile_Parse(const uint8_t* data, size_t size, GunDemoBlock* block, std::string* error);
// A block in the registered layout into the file order.
void GunDemoFile_Format(const GunDemoBlock& block, uint8_t out[GUN_DEMO_BLOCK_SIZE]);
// The path goes through win32::ResolveHostPath (backslashes, letter case).
bool GunDemoFile_Read(const std::string& path, GunDemoBlock* block, std::string* error);

// Plays a block's four frames into the first player's game input through the import record,
// one frame a call and the last frame held. The trigger counts as pressed on the frame it turns
// on. The first call asks for the import mode, which the gun manager takes at its next frame.
class GunDemoImportPlayer {
public:
    explicit GunDemoImportPlayer(const GunDemoBlock& block) : m_Block(block) {}
    void Step();
    int32_t Frame() const { return m_Frame; }

private:
    GunDemoBlock m_Block;
    int32_t m_Frame = 0;
    bool m_Started = false;
    bool m_ShotWasOn = false;
};
