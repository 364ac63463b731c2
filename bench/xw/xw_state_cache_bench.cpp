// Render-state cache throughput on the recording device with 90% redundant sets, against the
// same sequence sent straight to the device. The counter shows the device calls per set.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/d3d9/d3d9_device.h"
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
