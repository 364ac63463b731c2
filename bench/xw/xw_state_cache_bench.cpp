// Render-state cache throughput on the recording device with 90% redundant sets, against the
// same sequence sent straight to the device. The counter shows the device calls per set.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/d3d9/d3d9_device.h"
#include "platform/d3d9/gl_backend.h"
#include "platform/d3d9/gl_call_counter.h"
#include "xw/device/xw_device.h"
#include "xw/device/xw_state_cache.h"

namespace {

struct Set {
    D3DRENDERSTATETYPE state;
    DWORD value;
};

// Groups of ten sets of one state: the first writes a new value, the nine others repeat it.
std::vector<Set> Sequence() {
    const D3DRENDERSTATETYPE states[] = {D3DRS_ALPHABLENDENABLE, D3DRS_SRCBLEND,  D3DRS_DESTBLEND, D3DRS_ZENABLE,
                                         D3DRS_ZWRITEENABLE,     D3DRS_CULLMODE,  D3DRS_ALPHAREF,  D3DRS_FOGCOLOR,
                                         D3DRS_TEXTUREFACTOR,    D3DRS_ALPHAFUNC};
    std::vector<Set> sets;
    for (DWORD group = 0; group < 100; ++group) {
        for (int k = 0; k < 10; ++k) {
            sets.push_back({states[group % 10], 100 + group});
        }
    }
    return sets;
}

IDirect3DDevice9* MakeDevice() {
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = 640;
    pp.BackBufferHeight = 480;
    IDirect3DDevice9* device = nullptr;
    d3d9::CreateRecordingDevice(pp, nullptr, &device);
    XwDeviceInit(device, &pp, 4, 4);
    return device;
}

void BM_CachedSets(benchmark::State& state) {
    IDirect3DDevice9* device = MakeDevice();
    const std::vector<Set> sets = Sequence();
    device->ResetCallCounts();
    for (auto _ : state) {
        for (const Set& s : sets) {
            xwSetRenderState(s.state, s.value);
        }
        // Change every value so that the next pass sets fresh values again.
        xwResetStateCache();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(sets.size()));
    state.counters["device_calls_per_set"] =
        static_cast<double>(device->CallCount(d3d9::Call::SetRenderState)) /
        static_cast<double>(state.iterations() * sets.size());
    device->Release();
}
BENCHMARK(BM_CachedSets);

void BM_DirectDeviceSets(benchmark::State& state) {
    IDirect3DDevice9* device = MakeDevice();
    const std::vector<Set> sets = Sequence();
    for (auto _ : state) {
        for (const Set& s : sets) {
            device->SetRenderState(s.state, s.value);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(sets.size()));
    device->Release();
}
BENCHMARK(BM_DirectDeviceSets);

}  // namespace

// The same kind of stream on the GL device, where redundant sets cost what the draw after them
// sends to GL again: each set is followed by a small draw, through the cache or straight to the
// device. gl_calls_per_set counts the GL calls beyond those of the same draws without sets.
namespace {

constexpr int kGroups = 100;
constexpr int kSetsPerGroup = 10;

struct StatePair {
    D3DRENDERSTATETYPE state;
    DWORD values[2];
};
const StatePair kPairs[] = {
    {D3DRS_ALPHABLENDENABLE, {TRUE, FALSE}},
    {D3DRS_SRCBLEND, {D3DBLEND_SRCALPHA, D3DBLEND_ONE}},
    {D3DRS_DESTBLEND, {D3DBLEND_INVSRCALPHA, D3DBLEND_ZERO}},
    {D3DRS_ZENABLE, {TRUE, FALSE}},
    {D3DRS_ZWRITEENABLE, {FALSE, TRUE}},
    {D3DRS_CULLMODE, {D3DCULL_CW, D3DCULL_NONE}},
    {D3DRS_ALPHAREF, {0x40, 0x80}},
    {D3DRS_FOGCOLOR, {0xFF102030, 0xFF405060}},
    {D3DRS_TEXTUREFACTOR, {0xFF00FF00, 0xFFFFFFFF}},
    {D3DRS_ALPHAFUNC, {D3DCMP_GREATER, D3DCMP_ALWAYS}},
};

// Groups of ten sets of one state: the first changes its value, the nine others repeat it.
std::vector<Set> GlSequence() {
    std::vector<Set> sets;
    for (int group = 0; group < kGroups; ++group) {
        const StatePair& pair = kPairs[group % 10];
        for (int k = 0; k < kSetsPerGroup; ++k) sets.push_back({pair.state, pair.values[(group / 10) % 2]});
    }
    return sets;
}

struct Vertex {
    float x, y, z, rhw;
    D3DCOLOR color;
};
const Vertex kTriangle[3] = {{2, 2, 0.5f, 1, 0xFFFF0000}, {10, 2, 0.5f, 1, 0xFF00FF00}, {2, 10, 0.5f, 1, 0xFF0000FF}};

IDirect3DDevice9* MakeGlDevice() {
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = 64;
    pp.BackBufferHeight = 64;
    pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    IDirect3DDevice9* device = nullptr;
    if (FAILED(d3d9::CreateGlDevice(pp, nullptr, &device))) return nullptr;
    XwDeviceInit(device, &pp, 4, 4);
    d3d9::CountGlCalls(device);
    device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    return device;
}

void Draw(IDirect3DDevice9* device) {
    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, kTriangle, sizeof(Vertex));
}

// GL calls of one pass over the sets, each followed by a draw, minus those of the draws alone.
template <class SetFunction>
uint64_t GlCallsOfSets(IDirect3DDevice9* device, const std::vector<Set>& sets, SetFunction set) {
    for (size_t i = 0; i < sets.size(); ++i) Draw(device);
    d3d9::gl::ResetCountedCalls();
    for (size_t i = 0; i < sets.size(); ++i) Draw(device);
    const uint64_t drawsAlone = d3d9::gl::CountedCalls();
    d3d9::gl::ResetCountedCalls();
    for (const Set& s : sets) {
        set(device, s);
        Draw(device);
    }
    const uint64_t withSets = d3d9::gl::CountedCalls();
    return withSets > drawsAlone ? withSets - drawsAlone : 0;
}

void CachedSet(IDirect3DDevice9*, const Set& s) {
    xwSetRenderState(s.state, s.value);
}
void DirectSet(IDirect3DDevice9* device, const Set& s) {
    device->SetRenderState(s.state, s.value);
}

// Both ways in one run; the counter is the cached stream's GL calls over the direct stream's.
void BM_GlCallsCachedOverDirect(benchmark::State& state) {
    IDirect3DDevice9* device = MakeGlDevice();
    if (device == nullptr) {
        state.SkipWithError("no GL context");
        return;
    }
    const std::vector<Set> sets = GlSequence();
    uint64_t cached = 0, direct = 0;
    for (auto _ : state) {
        cached += GlCallsOfSets(device, sets, CachedSet);
        direct += GlCallsOfSets(device, sets, DirectSet);
    }
    const double setCount = static_cast<double>(state.iterations() * sets.size());
    state.counters["cached_gl_calls_per_set"] = static_cast<double>(cached) / setCount;
    state.counters["direct_gl_calls_per_set"] = static_cast<double>(direct) / setCount;
    state.counters["cached_over_direct"] = direct > 0 ? static_cast<double>(cached) / static_cast<double>(direct) : 0;
    xwDeviceRelease();
    device->Release();
}
BENCHMARK(BM_GlCallsCachedOverDirect)->Iterations(20);

}  // namespace
