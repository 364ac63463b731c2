#include "support/game/bank_fixture.h"

#include <cstring>

#include "framework/file/vo_file_server.h"
#include "framework/memory/arena.h"
#include "framework/memory/vo_heap.h"
#include "framework/memory/vo_memory.h"
#include "game/bank_names.h"
#include "game/data_mgr.h"
#include "game/job_mgr.h"
#include "scenegfx/container/ka_container.h"

namespace testsupport {
namespace {

constexpr uint32_t kBankFixtureObjectHeap = 8u << 20;

void PutWord(Bytes& out, uint32_t word) {
    const size_t at = out.size();
    out.resize(at + 4);
    std::memcpy(&out[at], &word, 4);
}

void SetWord(Bytes& out, size_t at, uint32_t word) { std::memcpy(&out[at], &word, 4); }

}  // namespace

Bytes BankEntry(const std::string& tag, const Bytes& payload) { return MakeChunk(tag, payload, 16); }

Bytes PlainPayload(uint32_t size) {
    Bytes out(size, 0x5A);
    SetWord(out, 0, 0);
    SetWord(out, 4, size - 12);
    SetWord(out, 8, 12);
    return out;
}

Bytes ModelPayload(const std::vector<std::string>& textureNames) {
    // Offsets count from the model start (data base 0).
    Bytes out;
    PutWord(out, VoMakeTag("XZIF"));
    PutWord(out, 16);  // four words follow
    PutWord(out, 2);
    PutWord(out, 0);   // data base
    PutWord(out, 0);
    PutWord(out, 0);
    const size_t list = out.size();
    PutWord(out, VoMakeTag("XZTL"));
    PutWord(out, 0);  // size, set below
    PutWord(out, static_cast<uint32_t>(list + 12));
    PutWord(out, static_cast<uint32_t>(textureNames.size()));
    PutWord(out, static_cast<uint32_t>(list + 20));
    const size_t entries = out.size();
    out.resize(entries + textureNames.size() * 20, 0);
    for (size_t i = 0; i < textureNames.size(); ++i) {
        SetWord(out, entries + i * 20 + 4, static_cast<uint32_t>(out.size()));
        out.insert(out.end(), textureNames[i].begin(), textureNames[i].end());
        out.push_back(0);
    }
    out.resize((out.size() + 3) & ~size_t{3}, 0);
    SetWord(out, list + 4, static_cast<uint32_t>(out.size() - list - 8));
    PutWord(out, VoMakeTag("XEND"));
    PutWord(out, 8);
    PutWord(out, 0);
    PutWord(out, 0);
    return out;
}

Bytes TablePayload(const std::vector<uint32_t>& references) {
    Bytes out;
    PutWord(out, static_cast<uint32_t>(references.size()));
    for (uint32_t r : references) PutWord(out, r);
    return out;
}

void SoundBankLog::OnLoadBank(int32_t bank, const void* data, uint32_t size, int32_t flag) {
    const auto* p = static_cast<const uint8_t*>(data);
    loads.push_back({bank, p ? Bytes(p, p + size) : Bytes{}, flag});
}

BankFolder::BankFolder() {
    arena::Init();
    VoFileServerCreate();
    VoFileServerAssign("data+", 1, (m_Dir.Path() + "/").c_str(), 0);
    // A fixture that already runs the graphics system keeps its own object manager.
    if (KaGetObjectManager() == nullptr) {
        m_ObjectArea = VoMemAlloc(kBankFixtureObjectHeap);
        m_ObjectHeap = new VoHeap(m_ObjectArea, kBankFixtureObjectHeap, 64);
        KaObjectManagerCreate(m_ObjectHeap);
    }
    JobMgr_Init();
    DataMgr_Init();
}

BankFolder::~BankFolder() {
    DataMgr_Shutdown();
    JobMgr_Shutdown();
    // Released objects leave with the sweeps.
    for (int i = 0; i < 8 && KaObjectManagerCountReleased() > 0; ++i) KaObjectManagerFrame();
    if (m_ObjectHeap != nullptr) {
        KaObjectManagerDestroy();
        delete m_ObjectHeap;
        VoMemFree(m_ObjectArea);
    }
    VoFileServerDestroy();
}

void BankFolder::Write(int32_t bank, const BankLists& lists) {
    BankImage image(lists);
    WriteRaw(bank, image.bytes());
}

void BankFolder::WriteRaw(int32_t bank, const Bytes& bytes) {
    m_Dir.Write(std::string(kBankNames[bank]) + ".bnk", std::string(bytes.begin(), bytes.end()));
}

int32_t BankFolder::Frame() {
    const int32_t result = JobMgr_Step();
    VoFileServerService();
    return result;
}

int32_t BankFolder::RunUntilIdle(int32_t limit) {
    int32_t frames = 0;
    while (JobMgr_GetPendingCount() > 0 && frames < limit) {
        Frame();
        ++frames;
    }
    return frames;
}

}  // namespace testsupport
