/*
 * Records play into four-frame blocks and feeds such a recording back into a gun record. While
 * recording, one block is filled in memory, converted to the file order and flushed when full, and
 * closing pads and writes the rest. For replay the whole file is loaded and checked first, then a
 * position steps through its blocks. Each start function drops the other one's object before it
 * requests its mode, and does so only once its own file is open or accepted.
 */
#include "cabinet/gun/gun_demo_recording.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/app_exit.h"
#include "app/exec_options.h"
#include "cabinet/gun/game_random.h"
#include "framework/base/vo_debug.h"
#include "platform/win32/host_path.h"
#include "scenegfx/math/ka_random.h"

namespace {

// These offsets repeat the block column of the part table in gun_demo_file.cpp and must change
// together with it. The aim pairs start at 0 and need no constant.
constexpr size_t kRecordingBlockSize = GUN_DEMO_BLOCK_SIZE;
constexpr size_t kRecordingFlags = 8;
constexpr size_t kRecordingSwing = 12;
constexpr size_t kRecordingSceneSeeds = 28;
constexpr size_t kRecordingGameSeeds = 92;
// Two 64-bit states per frame and generator family: frame 2's scene states start at 28 + 2 * 16 =
// 60.
constexpr size_t kFrameSeedBytes = 16;

// Lowest byte first, whatever the byte order of the host.
void StoreState(uint8_t* out, uint64_t value) {
    for (int32_t i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

// A generator's state, read by swapping a zero in and the state back.
uint64_t PeekState(uint64_t (*set)(uint32_t, uint32_t)) {
    // The generator holds zero until the next call, so nothing may draw from it in between. The
    // low half goes back as the first argument and the high half as the second; otherwise taking a
    // recording would change the play it records.
    const uint64_t state = set(0, 0);
    set(static_cast<uint32_t>(state), static_cast<uint32_t>(state >> 32));
    return state;
}

}  // namespace

bool GunDemoRecording_Parse(const uint8_t* data, size_t size, std::vector<GunDemoBlock>* blocks, std::string* error) {
    const uint64_t bytes = data == nullptr ? 0 : static_cast<uint64_t>(size);
    // Zero needs its own test, since it also leaves no remainder.
    if (bytes == 0 || bytes % kRecordingBlockSize != 0) {
        *error = "a gun demo recording is a whole number of " + std::to_string(kRecordingBlockSize) + "-byte blocks, this one " +
                 std::to_string(bytes) + " bytes";
        return false;
    }
    const uint64_t count = bytes / kRecordingBlockSize;
    // With four frames a block the limit is 216000 / 4 = 54000 blocks.
    if (count > kGunDemoRecordingMaxBlocks) {
        *error = "a gun demo recording holds at most " + std::to_string(kGunDemoRecordingMaxBlocks) + " blocks, this one " +
                 std::to_string(count);
        return false;
    }
    // The caller's blocks are replaced only after every block has passed.
    std::vector<GunDemoBlock> parsed(static_cast<size_t>(count));
    for (uint64_t b = 0; b < count; ++b) {
        std::string why;
        // The block's own message is put behind its place in the recording: a bad block 2 is
        // reported as frames 8 to 11.
        if (!GunDemoFile_Parse(data + b * kRecordingBlockSize, kRecordingBlockSize, &parsed[b], &why)) {
            *error = "block " + std::to_string(b) + " (frames " + std::to_string(b * GUN_DEMO_FRAMES) + " to " +
                     std::to_string(b * GUN_DEMO_FRAMES + GUN_DEMO_FRAMES - 1) + "): " + why;
            return false;
        }
    }
    *blocks = std::move(parsed);
    return true;
}

bool GunDemoRecording_Read(const std::string& path, std::vector<GunDemoBlock>* blocks, std::string* error) {
    // The owning pointer closes the file on each of the returns below.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(
        std::fopen(win32::ResolveHostPath(path).c_str(), "rb"), std::fclose);
    if (file == nullptr) {
        *error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    // One block more than the limit may be read, so that a longer file is told apart.
    const size_t limit = static_cast<size_t>((kGunDemoRecordingMaxBlocks + 1) * kRecordingBlockSize);
    std::vector<uint8_t> data;
    uint8_t chunk[64 * 1024];
    // The last chunk may run past the limit. That does no harm: at the limit the data already
    // holds 54001 blocks' worth of bytes, which the parser refuses for its count or for a
    // remainder.
    while (data.size() < limit) {
        const size_t got = std::fread(chunk, 1, sizeof(chunk), file.get());
        data.insert(data.end(), chunk, chunk + got);
        // A short read means the end of the file or an error; ferror tells them apart below.
        if (got < sizeof(chunk)) break;
    }
    if (std::ferror(file.get()) != 0) {
        *error = "cannot read " + path;
        return false;
    }
    if (!GunDemoRecording_Parse(data.data(), data.size(), blocks, error)) {
        *error = path + ": " + *error;
        return false;
    }
    return true;
}

void GunDemo_CaptureSeeds(uint8_t sceneSeeds[16], uint8_t gameSeeds[16]) {
    StoreState(sceneSeeds, PeekState(KaMathSetFloatSeed));
    StoreState(sceneSeeds + 8, PeekState(KaMathSetIntSeed));
    StoreState(gameSeeds, PeekState(GameSetFloatSeed));
    StoreState(gameSeeds + 8, PeekState(GameSetIntSeed));
}

// Dropping a recorder without calling Close still writes its partial block.
GunDemoRecorder::~GunDemoRecorder() {
    Close();
}

bool GunDemoRecorder::Open(const std::string& path, std::string* error) {
    // An earlier recording is finished first, while m_Path still names its file for the messages.
    Close();
    m_File = std::fopen(path.c_str(), "wb");
    if (m_File == nullptr) {
        *error = "cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    m_Path = path;
    m_Block = {};
    m_Frame = 0;
    m_Frames = 0;
    m_Failed = false;
    return true;
}

// Fills slot m_Frame of the block in memory. Without advance the slot index stays, so the next
// call overwrites the same slot, and a frame that never advances is not counted or written as its
// own frame.
void GunDemoRecorder::Capture(const GunRecord& record, bool advance) {
    if (m_File == nullptr) return;
    const size_t frame = static_cast<size_t>(m_Frame);
    m_Block[frame * 2] = record.ShotX;
    m_Block[frame * 2 + 1] = record.ShotY;
    // A frame with the trigger on and Swing set, for example, gives 0x1 | 0x8 = 0x9.
    m_Block[kRecordingFlags + frame] = static_cast<uint8_t>((record.ShotOn != 0 ? 0x1 : 0) | (record.YSwing != 0 ? 0x2 : 0) |
                                                        (record.SWOn != 0 ? 0x4 : 0) | (record.Swing != 0 ? 0x8 : 0));
    // Playback only asks whether the value is zero; a value that is not a number is kept as zero.
    const float swing = std::isfinite(record.SwingRate) ? record.SwingRate : 0.0f;
    // A value that is not finite would make GunDemoFile_Parse refuse the block, and with it the
    // whole recording.
    std::memcpy(&m_Block[kRecordingSwing + frame * 4], &swing, sizeof(swing));
    GunDemo_CaptureSeeds(&m_Block[kRecordingSceneSeeds + frame * kFrameSeedBytes],
                         &m_Block[kRecordingGameSeeds + frame * kFrameSeedBytes]);
    if (!advance) return;
    ++m_Frames;
    // WriteBlock sets m_Frame back to 0, which keeps the slot index within the block.
    if (++m_Frame == GUN_DEMO_FRAMES) WriteBlock();
}

bool GunDemoRecorder::WriteBlock() {
    uint8_t bytes[GUN_DEMO_BLOCK_SIZE];
    GunDemoFile_Format(m_Block, bytes);
    // Flushed block by block: a run that ends without closing keeps every full block.
    if (std::fwrite(bytes, 1, sizeof(bytes), m_File) != sizeof(bytes) || std::fflush(m_File) != 0) {
        // Only the first failure is printed. m_Failed then stays set until the next successful
        // Open, so Close reports a failure from any earlier block.
        if (!m_Failed) VoPrintError("gun demo recording: cannot write %s", m_Path.c_str());
        m_Failed = true;
    }
    // Reset after a failure too, or the next Capture would write past the fourth slot.
    m_Frame = 0;
    return !m_Failed;
}

bool GunDemoRecorder::Close() {
    // May be called again: with no file open it only repeats the last result.
    if (m_File == nullptr) return !m_Failed;
    if (m_Frame > 0) {
        // The last frame fills the block, as playback holds it.
        const size_t last = static_cast<size_t>(m_Frame - 1);
        // After six frames m_Frame is 2 and last is 1, so slots 2 and 3 become copies of slot 1
        // and the recording replays as eight frames.
        for (size_t frame = last + 1; frame < GUN_DEMO_FRAMES; ++frame) {
            m_Block[frame * 2] = m_Block[last * 2];
            m_Block[frame * 2 + 1] = m_Block[last * 2 + 1];
            m_Block[kRecordingFlags + frame] = m_Block[kRecordingFlags + last];
            std::memcpy(&m_Block[kRecordingSwing + frame * 4], &m_Block[kRecordingSwing + last * 4], 4);
            std::memcpy(&m_Block[kRecordingSceneSeeds + frame * kFrameSeedBytes],
                        &m_Block[kRecordingSceneSeeds + last * kFrameSeedBytes], kFrameSeedBytes);
            std::memcpy(&m_Block[kRecordingGameSeeds + frame * kFrameSeedBytes],
                        &m_Block[kRecordingGameSeeds + last * kFrameSeedBytes], kFrameSeedBytes);
        }
        WriteBlock();
    }
    // Closing can still fail to write, so its result counts. fclose stands first in the condition
    // so that it runs even after an earlier failure.
    if (std::fclose(m_File) != 0 && !m_Failed) {
        VoPrintError("gun demo recording: cannot write %s", m_Path.c_str());
        m_Failed = true;
    }
    m_File = nullptr;
    // Counts the captured frames that advanced, without the padding.
    VoPrintf("gun demo recording: %llu frames to %s\n", static_cast<unsigned long long>(m_Frames), m_Path.c_str());
    return !m_Failed;
}

void GunDemoTape::Play(GunRecord* record, bool advance) {
    if (m_Blocks.empty()) return;
    // The empty case has to return first, as 0 - 1 would wrap around to a huge frame number.
    const uint64_t last = Frames() - 1;
    const uint64_t position = m_Position < last ? m_Position : last;
    // Position 6 is frame 2 of block 1.
    const GunDemoSlot slot = GunDemo_SlotOf(m_Blocks[position / GUN_DEMO_FRAMES].data());
    const int32_t frame = static_cast<int32_t>(position % GUN_DEMO_FRAMES);
    GunDemo_ApplyInput(slot, frame, record);
    GunDemo_ApplySwingAndSeeds(slot, frame, record);
    // The recording keeps the trigger, not its press: a press is the trigger turning on.
    const bool shotOn = record->ShotOn != 0;
    record->ShotPress = shotOn && !m_ShotWasOn ? 1 : 0;
    // A paused call changes neither the position nor the trigger memory, so the next call gives
    // the same frame with the same press.
    if (!advance) return;
    m_ShotWasOn = shotOn;
    // The end is reported by the advancing call that plays the last frame: the eighth one for an
    // eight-frame recording. m_EndReported keeps the held frame from reporting it again.
    if (m_Position < last) {
        ++m_Position;
    } else if (!m_EndReported) {
        m_EndReported = true;
        // An automated replay has shown what it was made for; nothing but the held frame follows.
        const bool ending = IsExecOptionSet(EXEC_OPT_JENKINS_TEST_MODE);
        VoPrintf("gun demo replay: the recording's %llu frames are over; %s\n", static_cast<unsigned long long>(Frames()),
                 ending ? "the automated test ends" : "its last frame is held");
        if (ending) App_RequestExit();
    }
}

bool GunMgr_StartDemoRecording(const std::string& path, std::string* error) {
    CGunMgr* mgr = GunMgr_Get();
    if (mgr == nullptr) {
        *error = "no gun manager to record with";
        return false;
    }
    auto recorder = std::make_unique<GunDemoRecorder>();
    // Opened before the manager is touched, so a path that cannot be created leaves a running
    // replay in place.
    if (!recorder->Open(path, error)) return false;
    mgr->m_DemoTape.reset();
    // A recorder already held here is destroyed by the assignment, and its destructor finishes its
    // file.
    mgr->m_DemoRecorder = std::move(recorder);
    GunMgr_RequestDemoMode(DEMOMODE_REC);
    return true;
}

bool GunMgr_StartDemoReplay(const std::string& path, std::string* error) {
    CGunMgr* mgr = GunMgr_Get();
    if (mgr == nullptr) {
        *error = "no gun manager to replay with";
        return false;
    }
    std::vector<GunDemoBlock> blocks;
    // Read and checked before the running recording is closed, so a refused file does not end it.
    if (!GunDemoRecording_Read(path, &blocks, error)) return false;
    if (mgr->m_DemoRecorder != nullptr) mgr->m_DemoRecorder->Close();
    mgr->m_DemoRecorder.reset();
    mgr->m_DemoTape = std::make_unique<GunDemoTape>(std::move(blocks));
    GunMgr_RequestDemoMode(DEMOMODE_PLAY);
    VoPrintf("gun demo replay: %llu frames from %s\n", static_cast<unsigned long long>(mgr->m_DemoTape->Frames()),
             path.c_str());
    return true;
}

void GunMgr_StartDemoFromEnvironment() {
    const char* record = std::getenv(kGunDemoRecordVariable);
    const char* play = std::getenv(kGunDemoPlayVariable);
    // A variable that is set but empty counts as not set.
    const bool recording = record != nullptr && *record != '\0';
    const bool playing = play != nullptr && *play != '\0';
    if (recording && playing) {
        VoPrintError("gun demo: %s and %s are both set; neither is used", kGunDemoRecordVariable, kGunDemoPlayVariable);
        return;
    }
    std::string error;
    // At most one of these two runs, so they can share the error string.
    if (recording && !GunMgr_StartDemoRecording(record, &error)) VoPrintError("gun demo recording: %s", error.c_str());
    if (playing && !GunMgr_StartDemoReplay(play, &error)) VoPrintError("gun demo replay: %s", error.c_str());
}
