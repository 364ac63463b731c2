// Effect file lists ("FILS"): the checked image load, then every entry read back by index and by
// name, an entry moved, and the list's image rebuilt and loaded again.
#include <cstring>

#include "datakit/chunk_writer.h"
#include "effect/atre/qmx_file_list.h"
#include "effect/core/qmx_chunk.h"
#include "effect/core/qmx_heap.h"
#include "effect/core/qmx_heap_trace.h"
#include "framework/memory/arena.h"
#include "fuzz_arena.h"
#include "effect_heap.h"
#include "fuzz_target.h"

namespace fuzz_file_list {

using testsupport::FilsEntry;
using testsupport::MakeFils;

std::vector<FuzzSeed> Seeds() {
    const std::vector<uint8_t> blob(40, 0x5A);
    return {
        {"three.fils", MakeFils({{"abc", {'a', 'b', 'c'}}, {"", {0, 0, 0, 0}}, {"abcd", blob}})},
        {"empty.fils", MakeFils({})},
        {"align4.fils", MakeFils({{"one.bin", {1}}, {"two", {2, 2}}, {"three.dat", {3, 3, 3}}}, 4)},
        {"align64.fils", MakeFils({{"long_name_of_a_file.txt", blob}, {"x", {}}}, 64)},
    };
}

uint32_t Use(QmxFileList& list) {
    uint32_t sum = 0;
    const int32_t count = list.GetCount();
    for (int32_t i = 0; i < count; ++i) {
        const auto* data = static_cast<const uint8_t*>(list.GetData(i));
        const uint32_t size = list.GetSize(i);
        if (data != nullptr) {
            for (uint32_t b = 0; b < size; ++b) sum += data[b];
        }
        if (const char* name = list.GetName(i)) {
            sum += static_cast<uint32_t>(strlen(name));
            sum += static_cast<uint32_t>(list.FindFile(name, QMX_FILE_LIST_MEASURED));
            sum += list.GetFileSize(name);
        }
    }
    if (count > 1) list.MoveEntry(count - 1, 0);
    return sum;
}

void Run(const uint8_t* data, size_t size) {
    QmxHeapTrace& heap = FuzzEffectHeap();
    const int32_t before = heap.GetBytesInUse();
    {
        // Plain memory of exactly the input's size: the reader copies what it accepts.
        const std::vector<uint8_t> bytes(data, data + size);
        QmxFileList list(reinterpret_cast<const QmxChunkHeader*>(bytes.data()), bytes.size());
        volatile uint32_t sink = Use(list);
        if (!list.IsFailed() && list.BuildImage() == 1) {
            const auto* image = static_cast<const uint8_t*>(list.GetImage());
            const std::vector<uint8_t> rebuilt(image, image + list.GetImageSize());
            QmxFileList again(reinterpret_cast<const QmxChunkHeader*>(rebuilt.data()), rebuilt.size());
            if (again.IsFailed() || again.GetCount() != list.GetCount()) __builtin_trap();
            sink = sink + Use(again);
        }
        (void)sink;
    }
    // A block the reader kept after the lists went away is a leak on the runtime's heap.
    if (heap.GetBytesInUse() != before) __builtin_trap();
}

}  // namespace fuzz_file_list

VO_FUZZ_TARGET(file_list)
