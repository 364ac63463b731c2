// A recording of one play ("gun demo recording"): the first player's live input and the random
// generators' states of every frame, made by the gun manager's demo step in DEMOMODE_REC and
// played back frame by frame in DEMOMODE_PLAY, so that a replay takes the same random decisions.
//
// The file is a sequence of blocks, each 164 bytes in the demo file order (gun_demo_file.h) and
// holding four consecutive frames; nothing comes before, between or after them:
//   offset   size   content
//   164 * b  164    block b: frames 4b to 4b+3
// A recording whose frame count is not a multiple of four ends on a block that repeats its last
// frame. A file that is empty, not a whole number of blocks, longer than an hour of frames, or
// holds a block the demo file reader refuses, is refused as a whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "cabinet/gun/gun_demo_file.h"
#include "cabinet/gun/gun_mgr.h"

// An hour of frames at 60 per second.
inline constexpr uint64_t kGunDemoRecordingMaxBlocks = 60ull * 60 * 60 / GUN_DEMO_FRAMES;

// The path to record to, and the path of a recording to replay, for runs started from the
// environment (the automated test); at most one of them may be set.
inline constexpr const char* kGunDemoRecordVariable = "VO_DEMO_RECORD";
inline constexpr const char* kGunDemoPlayVariable = "VO_DEMO_PLAY";

bool GunDemoRecording_Parse(const uint8_t* data, size_t size, std::vector<GunDemoBlock>* blocks, std::string* error);
bool GunDemoRecording_Read(const std::string& path, std::vector<GunDemoBlock>* blocks, std::string* error);

// The generator states of this moment: scene layer float and integer, then the game's float and
// integer, each 64 bits little-endian (the per-frame layout of a block's state parts).
void GunDemo_CaptureSeeds(uint8_t sceneSeeds[16], uint8_t gameSeeds[16]);

// Writes the frames it is given as blocks, each block once it is full.
class GunDemoRecorder {
public:
    ~GunDemoRecorder();
    bool Open(const std::string& path, std::string* error);
    // This frame's record and the generators' states. A frame that does not advance (the game is
    // paused) is captured again in the next call, as playback repeats it.
    void Capture(const GunRecord& record, bool advance);
    // Writes the last, partial block; false when any write failed.
    bool Close();
    uint64_t Frames() const { return m_Frames; }

private:
    bool WriteBlock();

    std::FILE* m_File = nullptr;
    std::string m_Path;
    GunDemoBlock m_Block{};
    int32_t m_Frame = 0;
    uint64_t m_Frames = 0;
    bool m_Failed = false;
};

// Plays a recording's blocks in sequence into the first player's record; the last frame is held
// once the recording is over, and in the automated-test mode the program is then asked to end.
// The trigger counts as pressed on the frame it turns on.
class GunDemoTape {
public:
    explicit GunDemoTape(std::vector<GunDemoBlock> blocks) : m_Blocks(std::move(blocks)) {}
    void Play(GunRecord* record, bool advance);
    uint64_t Frame() const { return m_Position; }
    uint64_t Frames() const { return static_cast<uint64_t>(m_Blocks.size()) * GUN_DEMO_FRAMES; }

private:
    std::vector<GunDemoBlock> m_Blocks;
    uint64_t m_Position = 0;
    bool m_ShotWasOn = false;
    bool m_EndReported = false;
};

// Starts a recording to `path` or a replay of the recording at `path` in the gun manager: the mode
// is requested (taken at the manager's next frame). False with a message when there is no
// manager, the file cannot be made or the recording is refused; the mode is then left as it was.
bool GunMgr_StartDemoRecording(const std::string& path, std::string* error);
bool GunMgr_StartDemoReplay(const std::string& path, std::string* error);
// The recording or replay the environment asks for, if any; a refusal is reported as an error.
void GunMgr_StartDemoFromEnvironment();
