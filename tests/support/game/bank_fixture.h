// A bank folder mounted as "data+" with the job and data managers running over it, for the
// tests of anything that loads resource banks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sound/sound_mgr_services.h"
#include "datakit/bank_writer.h"
#include "support/framework/print_capture.h"
#include "support/platform/win32/temp_dir.h"

class VoHeap;

namespace testsupport {

using Bytes = std::vector<uint8_t>;

// An entry: its chunk with the payload after a 16-byte header.
Bytes BankEntry(const std::string& tag, const Bytes& payload);
// A payload of `size` bytes whose first words read {0, size - 12, 12}, as plain data.
Bytes PlainPayload(uint32_t size);
// A graphics-library model: an info chunk, a texture list naming the textures, the end chunk.
Bytes ModelPayload(const std::vector<std::string>& textureNames);
// A texture table payload: count, then the references.
Bytes TablePayload(const std::vector<uint32_t>& references);

class SoundBankLog : public SoundMgrBankObserver {
public:
    SoundBankLog() { SoundMgr_SetBankObserver(this); }
    ~SoundBankLog() override { SoundMgr_SetBankObserver(nullptr); }
    void OnLoadBank(int32_t bank, const void* data, uint32_t size, int32_t flag) override;
    void OnUnloadBank(int32_t bank, int32_t flag) override { unloads.push_back({bank, flag}); }

    struct Load {
        int32_t bank;
        Bytes data;
        int32_t flag;
    };
    std::vector<Load> loads;
    std::vector<std::pair<int32_t, int32_t>> unloads;
};

class BankFolder {
public:
    BankFolder();
    ~BankFolder();
    BankFolder(const BankFolder&) = delete;
    BankFolder& operator=(const BankFolder&) = delete;

    void Write(int32_t bank, const BankLists& lists);
    void WriteRaw(int32_t bank, const Bytes& bytes);
    // One frame: a job step, then the file server's pass; returns the step's result.
    int32_t Frame();
    // Frames until the queue is empty (at most `limit`); returns how many ran.
    int32_t RunUntilIdle(int32_t limit = 1000);
    std::string Text() const { return m_Capture.Text(); }
    void ClearText() { m_Capture.Clear(); }

private:
    PrintCapture m_Capture;
    TempDir m_Dir;
    void* m_ObjectArea = nullptr;
    VoHeap* m_ObjectHeap = nullptr;
};

}  // namespace testsupport
