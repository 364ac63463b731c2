/*
 * Saves chosen frames as small PPM images when the capture folder variable is set.
 * FrameCapture_Request queues a name with a delay; FrameCapture_BeforePresent counts the delays
 * down and, for each name that is due, copies the back buffer to system memory, shrinks it and
 * writes the file. One mutex guards the queue and the set of names, and it is released before the
 * device and file work.
 */
#include "app/frame_capture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>

#include "framework/base/vo_debug.h"
#include "platform/d3d9/d3d9_device.h"

namespace {

struct PendingCapture {
    std::string name;
    uint32_t framesLeft;  // presents still to come before the one captured
};

// Requests come from the game's thread and from the log writer, on whichever thread logs.
std::mutex g_CaptureMutex;
std::vector<PendingCapture> g_Pending;
// Names are never removed, so a repeated request is dropped even after its capture was written or
// failed.
std::set<std::string> g_Requested;

const char* CaptureFolder() {
    const char* folder = std::getenv(kFrameCaptureVariable);
    return folder != nullptr && *folder != '\0' ? folder : nullptr;
}

bool WriteCapture(IDirect3DDevice9* device, const std::string& path) {
    IDirect3DSurface9* back = nullptr;
    if (device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back) != D3D_OK || back == nullptr) return false;
    const D3DSURFACE_DESC desc = back->Desc();
    bool written = false;
    IDirect3DSurface9* copy = nullptr;
    // GetRenderTargetData needs a system-memory surface of the same size and format. Other formats
    // are refused because the reduction reads four bytes per pixel in the order B, G, R, X.
    if ((desc.Format == D3DFMT_A8R8G8B8 || desc.Format == D3DFMT_X8R8G8B8) &&
        device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &copy,
                                            nullptr) == D3D_OK &&
        device->GetRenderTargetData(back, copy) == D3D_OK) {
        D3DLOCKED_RECT locked{};
        if (copy->LockRect(&locked, nullptr, D3DLOCK_READONLY) == D3D_OK && locked.pBits != nullptr &&
            locked.Pitch >= static_cast<INT>(desc.Width * 4)) {
            const std::vector<uint8_t> small = FrameCapture_Reduce(static_cast<const uint8_t*>(locked.pBits),
                                                                   desc.Width, desc.Height,
                                                                   static_cast<uint32_t>(locked.Pitch));
            copy->UnlockRect();
            const std::string ppm =
                FrameCapture_EncodePpm(small, kFrameCaptureWidth, FrameCapture_Height(desc.Width, desc.Height));
            // Binary mode matters: text mode on Windows would expand pixel bytes that equal a
            // newline.
            if (FILE* file = std::fopen(path.c_str(), "wb")) {
                written = std::fwrite(ppm.data(), 1, ppm.size(), file) == ppm.size();
                // fclose stands first so that the file is closed even after a short write, and a
                // failed final flush also counts as not written.
                written = std::fclose(file) == 0 && written;
            }
        }
    }
    // Failed steps arrive here too, so the copy may still be null.
    if (copy != nullptr) copy->Release();
    back->Release();
    return written;
}

}  // namespace

void FrameCapture_Request(const char* name, uint32_t delayFrames) {
    if (CaptureFolder() == nullptr || name == nullptr) return;
    std::lock_guard<std::mutex> lock(g_CaptureMutex);
    // For a known name insert reports false, and the delay of the first request stands.
    if (g_Requested.insert(name).second) g_Pending.push_back({name, delayFrames});
}

void FrameCapture_BeforePresent(IDirect3DDevice9* device) {
    if (device == nullptr) return;
    const char* folder = nullptr;
    std::vector<std::string> due;
    {
        std::lock_guard<std::mutex> lock(g_CaptureMutex);
        if (g_Pending.empty()) return;
        folder = CaptureFolder();
        for (auto it = g_Pending.begin(); it != g_Pending.end();) {
            // A delay of 2 goes to 1 and 0 over two calls and is captured on the third; a delay of
            // 0 is taken on the next call.
            if (folder == nullptr || it->framesLeft > 0) {
                if (it->framesLeft > 0) --it->framesLeft;
                ++it;
                continue;
            }
            due.push_back(std::move(it->name));
            it = g_Pending.erase(it);
        }
    }
    // Written and logged outside the lock: the log writer may request captures.
    for (const std::string& name : due) {
        const std::string path = std::string(folder) + "/" + name + ".ppm";
        if (WriteCapture(device, path)) VoPrintInfo("capture: %s written", path.c_str());
        else VoPrintWarning("capture: %s could not be written", path.c_str());
    }
}

uint32_t FrameCapture_Height(uint32_t width, uint32_t height) {
    if (width == 0 || height == 0) return 0;
    // Adding half the width rounds to nearest: 1366 x 768 gives 180, where plain division would
    // give 179. The 64-bit product cannot overflow.
    const uint64_t scaled = (uint64_t{height} * kFrameCaptureWidth + width / 2) / width;
    return static_cast<uint32_t>(std::clamp<uint64_t>(scaled, 1, kFrameCaptureMaxHeight));
}

std::vector<uint8_t> FrameCapture_Reduce(const uint8_t* bgrx, uint32_t width, uint32_t height, uint32_t pitch) {
    const uint32_t rows = FrameCapture_Height(width, height);
    std::vector<uint8_t> rgb(size_t{kFrameCaptureWidth} * rows * 3, 0);
    // Unusable pixels give a black image of the expected size, or an empty one when a side is 0.
    if (bgrx == nullptr || width == 0 || height == 0 || uint64_t{pitch} < uint64_t{width} * 4) return rgb;
    for (uint32_t y = 0; y < rows; ++y) {
        // Output row y averages source rows y0 up to but not including y1: from 1080 rows to 180,
        // row 1 takes rows 6 to 11.
        const uint64_t y0 = uint64_t{y} * height / rows;
        const uint64_t y1 = std::max(y0 + 1, uint64_t{y + 1} * height / rows);
        for (uint32_t x = 0; x < kFrameCaptureWidth; ++x) {
            const uint64_t x0 = uint64_t{x} * width / kFrameCaptureWidth;
            // At least one column is taken even when the source is narrower than the output: at
            // width 160, output columns 0 and 1 both read source column 0.
            const uint64_t x1 = std::max(x0 + 1, uint64_t{x + 1} * width / kFrameCaptureWidth);
            uint64_t sum[3] = {0, 0, 0};
            for (uint64_t sy = y0; sy < y1 && sy < height; ++sy) {
                const uint8_t* row = bgrx + sy * pitch;
                for (uint64_t sx = x0; sx < x1 && sx < width; ++sx) {
                    // Red sits at offset 2 of each source pixel, so the channels are swapped into
                    // R, G, B here.
                    sum[0] += row[sx * 4 + 2];
                    sum[1] += row[sx * 4 + 1];
                    sum[2] += row[sx * 4 + 0];
                }
            }
            // Uses the same limits as the loops above, so the divisor equals the number of pixels
            // summed.
            const uint64_t count = (std::min<uint64_t>(y1, height) - y0) * (std::min<uint64_t>(x1, width) - x0);
            uint8_t* out = &rgb[(size_t{y} * kFrameCaptureWidth + x) * 3];
            for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>(count != 0 ? sum[c] / count : 0);
        }
    }
    return rgb;
}

std::string FrameCapture_EncodePpm(const std::vector<uint8_t>& rgb, uint32_t width, uint32_t height) {
    // The header gives the size and the largest channel value, and raw bytes follow at once, so
    // rgb must hold width * height * 3 bytes.
    std::string ppm = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    ppm.append(rgb.begin(), rgb.end());
    return ppm;
}
