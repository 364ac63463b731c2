// The scans of a JPEG file and the coded bytes behind each, read from its markers alone (nothing
// is decoded), so that an image whose data cannot fill it is refused before the decoder makes
// its buffers.
//
// Marker layout (all numbers big-endian): the file starts with FF D8 (SOI). Each marker is FF
// (any number of FF fill bytes) and a code byte; D0-D7 (RSTn), 01 (TEM) and D8 stand alone, D9
// (EOI) ends the image, every other code is followed by a 16-bit length that counts itself and
// the segment behind it. A start of scan (FF DA) segment:
//   0  u8  Ns, the scan's component count (1 to 4)
//   1  Ns x { u8 component id, u8 DC/AC table selectors }
//   +0 u8  Ss, first coefficient (0: the scan codes DC)
//   +1 u8  Se, last coefficient
//   +2 u8  Ah (high nibble, 0 on a first pass), Al (low nibble)
// The scan's coded data follows the segment up to the next marker that is not RSTn; in it FF 00
// stands for a data byte FF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace d3d9 {

struct JpegScan {
    uint8_t componentIds[4] = {};
    int componentCount = 0;
    int ss = 0, se = 0, ah = 0, al = 0;
    uint64_t codedBytes = 0;  // data bytes of the scan, without restart markers and stuffing
};

// Every scan in file order, up to EOI or the end of the data. Bytes between segments that are not
// a marker are skipped as the decoder skips them. A start-of-scan segment too short for its
// component count ends the list (the decoder refuses it).
std::vector<JpegScan> JpegListScans(const uint8_t* data, size_t size);

}  // namespace d3d9
