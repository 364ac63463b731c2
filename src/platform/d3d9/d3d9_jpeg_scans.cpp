#include "platform/d3d9/d3d9_jpeg_scans.h"

namespace d3d9 {

namespace {

constexpr uint8_t kSoi = 0xD8, kEoi = 0xD9, kSos = 0xDA, kTem = 0x01;

bool IsRestart(uint8_t code) {
    return code >= 0xD0 && code <= 0xD7;
}

// The code of the marker at or after `at` (garbage and fill bytes skipped, as the decoder does),
// with `at` moved past it; false at the end of the data.
bool NextMarker(const uint8_t* data, size_t size, size_t* at, uint8_t* code) {
    size_t i = *at;
    for (;;) {
        while (i < size && data[i] != 0xFF) ++i;
        while (i < size && data[i] == 0xFF) ++i;
        if (i >= size) return false;
        if (data[i] != 0x00) break;  // FF 00 outside a scan is garbage too
        ++i;
    }
    *code = data[i];
    *at = i + 1;
    return true;
}

// Counts the coded bytes from `at` up to the marker that ends the scan, leaving `at` on that
// marker's first FF.
uint64_t CodedBytes(const uint8_t* data, size_t size, size_t* at) {
    uint64_t bytes = 0;
    size_t i = *at;
    while (i < size) {
        if (data[i] != 0xFF) {
            ++bytes;
            ++i;
            continue;
        }
        size_t next = i + 1;
        while (next < size && data[next] == 0xFF) ++next;
        if (next >= size) break;
        if (data[next] == 0x00) {
            ++bytes;
            i = next + 1;
        } else if (IsRestart(data[next])) {
            i = next + 1;
        } else {
            break;
        }
    }
    *at = i;
    return bytes;
}

}  // namespace

std::vector<JpegScan> JpegListScans(const uint8_t* data, size_t size) {
    std::vector<JpegScan> scans;
    if (data == nullptr || size < 2 || data[0] != 0xFF || data[1] != kSoi) return scans;
    size_t at = 2;
    uint8_t code = 0;
    while (NextMarker(data, size, &at, &code)) {
        if (code == kEoi) break;
        if (code == kSoi || code == kTem || IsRestart(code)) continue;
        if (size - at < 2) break;
        const size_t length = size_t(data[at]) << 8 | data[at + 1];
        if (length < 2 || length > size - at) break;
        const uint8_t* segment = data + at + 2;
        const size_t segmentSize = length - 2;
        at += length;
        if (code != kSos) continue;
        JpegScan scan;
        if (segmentSize < 1) break;
        scan.componentCount = segment[0];
        if (scan.componentCount < 1 || scan.componentCount > 4 ||
            segmentSize < 1 + 2 * size_t(scan.componentCount) + 3)
            break;
        for (int c = 0; c < scan.componentCount; ++c) scan.componentIds[c] = segment[1 + 2 * c];
        const uint8_t* tail = segment + 1 + 2 * scan.componentCount;
        scan.ss = tail[0];
        scan.se = tail[1];
        scan.ah = tail[2] >> 4;
        scan.al = tail[2] & 0x0F;
        scan.codedBytes = CodedBytes(data, size, &at);
        scans.push_back(scan);
    }
    return scans;
}

}  // namespace d3d9
