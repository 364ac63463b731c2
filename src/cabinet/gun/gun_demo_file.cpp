/*
 * Converts 164-byte demo blocks between the file order and the block layout that playback indexes,
 * and plays one such block through the import record. A single table of parts drives both
 * directions, so parsing and formatting stay exact inverses. Reading only loads the bytes and
 * leaves the checks on size and content to the parser.
 */
#include "cabinet/gun/gun_demo_file.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/win32/host_path.h"

namespace {

// Offsets of the parts in the block layout and in the file order.
struct DemoPart {
    size_t block;
    size_t file;
    size_t size;
};
// The sizes add up to 164 and neither column has a gap or an overlap, so each byte is copied once
// in both directions. Frame 2's swing float, for example, sits at 148 + 8 = 156 in the file and at
// 12 + 8 = 20 in the block.
constexpr DemoPart kDemoParts[] = {
    {0, 0, 8},       // aim
    {8, 8, 4},       // flags
    {28, 12, 64},    // scene generator states
    {92, 76, 64},    // game generator states
    {156, 140, 8},   // kept
    {12, 148, 16},   // swing floats
};
constexpr size_t kBlockFlags = 8;
constexpr size_t kBlockSwing = 12;

// The frame must be 0 to 3, as the offset is not checked here.
float SwingValue(const GunDemoBlock& block, int32_t frame) {
    const size_t at = kBlockSwing + static_cast<size_t>(frame) * 4;
    const uint32_t bits = static_cast<uint32_t>(block[at]) | static_cast<uint32_t>(block[at + 1]) << 8 |
                          static_cast<uint32_t>(block[at + 2]) << 16 | static_cast<uint32_t>(block[at + 3]) << 24;
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

}  // namespace

bool GunDemoFile_Parse(const uint8_t* data, size_t size, GunDemoBlock* block, std::string* error) {
    if (data == nullptr || size != GUN_DEMO_BLOCK_SIZE) {
        *error = "a demo-input recording holds " + std::to_string(GUN_DEMO_BLOCK_SIZE) + " bytes, this one " +
                 std::to_string(data == nullptr ? 0 : size);
        return false;
    }
    // Filled apart from the output, so a refused recording leaves the caller's block untouched.
    GunDemoBlock parsed{};
    for (const DemoPart& part : kDemoParts) std::memcpy(parsed.data() + part.block, data + part.file, part.size);
    for (int32_t frame = 0; frame < GUN_DEMO_FRAMES; ++frame) {
        if (!std::isfinite(SwingValue(parsed, frame))) {
            *error = "frame " + std::to_string(frame) + "'s swing value is not a finite number";
            return false;
        }
    }
    *block = parsed;
    return true;
}

void GunDemoFile_Format(const GunDemoBlock& block, uint8_t out[GUN_DEMO_BLOCK_SIZE]) {
    for (const DemoPart& part : kDemoParts) std::memcpy(out + part.file, block.data() + part.block, part.size);
}

bool GunDemoFile_Read(const std::string& path, GunDemoBlock* block, std::string* error) {
    std::FILE* file = std::fopen(win32::ResolveHostPath(path).c_str(), "rb");
    if (file == nullptr) {
        *error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    // One byte more than a recording, so that a longer file is told apart.
    uint8_t data[GUN_DEMO_BLOCK_SIZE + 1];
    const size_t size = std::fread(data, 1, sizeof(data), file);
    // The error state has to be asked for before fclose, after which the stream is gone.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        *error = "cannot read " + path;
        return false;
    }
    if (!GunDemoFile_Parse(data, size, block, error)) {
        *error = path + ": " + *error;
        return false;
    }
    return true;
}

void GunDemoImportPlayer::Step() {
    CGunMgr* mgr = GunMgr_Get();
    if (mgr == nullptr) return;
    if (!m_Started) {
        GunMgr_RequestDemoMode(DEMOMODE_IMPORT);
        m_Started = true;
    }
    // Without a manager the call returns above, so no frame is used up while waiting for one.
    const size_t frame = static_cast<size_t>(m_Frame);
    const uint8_t flags = m_Block[kBlockFlags + frame];
    const bool shotOn = (flags & 0x1) != 0;
    GunMgr_SetImportRecord(m_Block[frame * 2], m_Block[frame * 2 + 1], shotOn ? 1 : 0, (flags & 0x4) != 0 ? 1 : 0, 0,
                           SwingValue(m_Block, m_Frame) != 0.0f ? 2.0f : 0.0f);
    // The import is copied whole over the record: the parts the setter leaves are filled here.
    GunRecord& import = mgr->m_Import;
    import.ShotPress = shotOn && !m_ShotWasOn ? 1 : 0;
    import.YSwing = (flags & 0x2) != 0 ? 1 : 0;
    import.Swing = (flags & 0x8) != 0 ? 1 : 0;
    // The setter does not supply the source, so it comes from the live record when there is one.
    if (const GunRecord* live = GunMgr_GetRecord(0, 1)) import.source = live->source;
    m_ShotWasOn = shotOn;
    // Stops at frame 3. A trigger held there gives no second press, because m_ShotWasOn is already
    // set.
    if (m_Frame < GUN_DEMO_FRAMES - 1) ++m_Frame;
}
