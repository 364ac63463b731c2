// Building, saving and loading the "FILS" image of a file list, and reading entries from it.
#include <cstring>

#include "effect/atre/atr_file_wait.h"
#include "effect/atre/qmx_file_list.h"
#include "effect/core/qmx_chunk.h"
#include "effect/core/qmx_file.h"
#include "effect/core/qmx_fils.h"
#include "effect/core/qmx_heap.h"
#include "effect/core/qmx_log.h"

namespace {

constexpr char kFileListImageSource[] = "qmx_file_list_image";
constexpr char kFileListWho[] = "QmxFileList";

// Rounds up by division, so any positive alignment works: with 16, 16 stays 16 and 17 becomes 32.
// The 64-bit type keeps sizes near 4 GiB from wrapping.
uint64_t FileListAlign(uint64_t value, uint32_t alignment) {
    return (value + alignment - 1) / alignment * alignment;
}

// Bytes a name takes in the names chunk: the text, its zero and padding to 4; 4 without a name.
uint64_t FileListNameBytes(const char* name) {
    // An unnamed entry still takes a slot, because names are matched to files by order alone.
    // "abc" takes 4 bytes with its zero, "abcd" takes 8.
    if (name == nullptr || name[0] == '\0') return 4;
    return (std::strlen(name) + 1 + 3) / 4 * 4;
}

void FileListPutHeader(uint8_t* at, uint32_t tag, uint32_t size, uint32_t headerSize, uint32_t child,
                       uint32_t next) {
    QmxChunkHeader header{};
    header.Init();
    header.SetTag(tag);
    header.size = size;
    header.headerSize = headerSize;
    header.childOffset = child;
    header.siblingOffset = next;
    std::memcpy(at, &header, sizeof header);
}

}  // namespace

QmxFileList::QmxFileList(const char* path) : QmxFileList() {
    // A null path leaves an empty list that has not failed, unlike a file that cannot be opened.
    if (path == nullptr) return;
    QmxFile file(path);
    const uint32_t size = atr::WaitUntilIdle(file) ? file.GetSize() : 0;
    if (size == 0) {
        QmxLogPrintf("QmxFileList: cannot open %s or it is empty\n", path);
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    auto* image = static_cast<uint8_t*>(QmxWorkAlloc(size, 16, kFileListImageSource, __LINE__));
    if (image == nullptr) {
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    // The list takes the buffer before the read, so that Clear releases it on the failure paths
    // below.
    m_Image = image;
    m_ImageSize = size;
    if (file.Read(image, 0, size) <= 0 || file.IsFailed()) {
        QmxLogPrintf("QmxFileList: cannot read %s\n", path);
        Clear();
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    // The buffer already belongs to the list, so it is checked in place and not copied.
    LoadChecked(image, size, true, false);
}

QmxFileList::QmxFileList(const QmxChunkHeader* image) : QmxFileList() {
    LoadChecked(reinterpret_cast<const uint8_t*>(image), UINT64_MAX, false, true);
}

QmxFileList::QmxFileList(const QmxChunkHeader* image, uint64_t available) : QmxFileList() {
    LoadChecked(reinterpret_cast<const uint8_t*>(image), available, false, true);
}

// Checks the top-level chain first, copies the image if asked, then lets AdoptEntries check the
// contents and create the entries. Without copyImage, m_Image must already hold this image. A
// refusal at any stage empties the list and sets the failed flag.
void QmxFileList::LoadChecked(const uint8_t* image, uint64_t available, bool anyTag, bool copyImage) {
    const auto refuse = [this](const char* why) {
        QmxLogPrintf("QmxFileList: image refused: %s\n", why);
        Clear();
        AddFlags(QMX_FLAG_FAILED);
    };
    if (image == nullptr) return refuse("no image");
    // Has to come before the tag is read, since the tag lies inside those header bytes.
    if (available < QMX_CHUNK_HEADER_SIZE) return refuse("shorter than a chunk header");
    const auto* first = reinterpret_cast<const QmxChunkHeader*>(image);
    if (!anyTag && first->GetTag() != QMX_CHUNK_FILS) return refuse("first chunk is not \"FILS\"");
    // The top-level chain: the list header, the names and the end chunk. A file may also end
    // its chain with a zero next offset or at its last byte.
    uint64_t end = 0;
    for (uint64_t at = 0;;) {
        if (anyTag && at == available) {
            end = at;
            break;
        }
        // The first comparison protects the second: with at beyond available, the unsigned
        // subtraction would wrap to a huge number and pass.
        if (at > available || available - at < QMX_CHUNK_HEADER_SIZE) return refuse("chunk past the end of the image");
        const auto* chunk = reinterpret_cast<const QmxChunkHeader*>(image + at);
        if (chunk->GetTag() == QMX_CHUNK_EOFC) {
            end = at + QMX_CHUNK_HEADER_SIZE;
            break;
        }
        if (QmxChunkCheckOne(chunk, available - at, kFileListWho) == 0) return refuse("chunk past the end of the image");
        const uint64_t next = chunk->siblingOffset;
        if (next == 0 && anyTag) {
            end = available;
            break;
        }
        // The next chunk must start behind this one's header and data, so chunks cannot overlap.
        // The sum is made in 64 bits, because two large 32-bit fields could otherwise wrap to a
        // small number.
        if (next % 4 != 0 || next < uint64_t{chunk->headerSize} + chunk->size) return refuse("bad next offset");
        at += next;
    }
    if (copyImage) {
        // The image size is kept in 32 bits.
        if (end > UINT32_MAX) return refuse("larger than 4 GiB");
        void* copy = QmxWorkAlloc(static_cast<uint32_t>(end), 16, kFileListImageSource, __LINE__);
        if (copy == nullptr) {
            AddFlags(QMX_FLAG_FAILED);
            return;
        }
        // Entries will point into this copy, so the caller's image is not needed after
        // construction.
        std::memcpy(copy, image, end);
        m_Image = copy;
        m_ImageSize = static_cast<uint32_t>(end);
    }
    if (!AdoptEntries(kFileListWho)) refuse("count, files or names do not fit");
}

// Checks everything the stored count promises before creating a single entry: that many file
// chunks, and that many names if a names chunk exists. Only the count is used from the stored
// extension; the list's own alignment and header value stay as they are.
bool QmxFileList::AdoptEntries(const char* who) {
    const auto* root = static_cast<const QmxChunkHeader*>(m_Image);
    const void* extension = root->GetExtension();
    if (extension == nullptr || root->headerSize < QMX_FILS_HEADER_BYTES) return false;
    QmxFilsExtension stored;
    // Copied out so that the fields can be read whatever the alignment of the extension in the
    // image.
    std::memcpy(&stored, extension, sizeof stored);
    if (stored.count < 0) return false;
    QmxFilsWalk walk(root, m_ImageSize, who);
    int64_t files = 0;
    while (files < stored.count && walk.NextFile() != nullptr) ++files;
    // Fewer files than the count promises is refused; files beyond the count are not looked at.
    if (walk.Damaged() || files < stored.count) return false;
    // A missing names chunk is accepted and the entries are then unnamed.
    if (const QmxChunkHeader* names = FindNames()) {
        const auto* at = reinterpret_cast<const uint8_t*>(names) + names->headerSize;
        const uint8_t* limit = at + names->size;
        for (int32_t i = 0; i < stored.count; ++i) {
            // The zero is looked for within the chunk before FileListNameBytes measures the text,
            // as strlen would otherwise run on past the end of an unterminated name.
            const void* zero = at < limit ? std::memchr(at, 0, static_cast<size_t>(limit - at)) : nullptr;
            if (zero == nullptr) return false;
            const uint64_t step = zero == at ? 4 : FileListNameBytes(reinterpret_cast<const char*>(at));
            // The padding must fit too, not just the text, so that the next name starts inside the
            // chunk or exactly at its limit.
            if (step > static_cast<uint64_t>(limit - at)) return false;
            at += step;
        }
    }
    // Must be set before the loop: FileChunk refuses indices from m_ImageCount on, so GetData and
    // GetSize would find nothing.
    m_ImageCount = stored.count;
    for (int32_t i = 0; i < stored.count; ++i) {
        // The data stays in the image and is not owned by the entry, while the name is copied by
        // AddData.
        if (AddData(GetData(i), GetSize(i), 0, GetName(i), -1) < 0) return false;
    }
    return true;
}

// Follows only the top-level chain, so the file chunks inside the list chunk are jumped over in
// one step. Ends with null at the end chunk, at a zero offset or where no whole header is left.
const QmxChunkHeader* QmxFileList::FindNames() const {
    const auto* base = static_cast<const uint8_t*>(m_Image);
    for (uint64_t at = 0; at + QMX_CHUNK_HEADER_SIZE <= m_ImageSize;) {
        const auto* chunk = reinterpret_cast<const QmxChunkHeader*>(base + at);
        const uint32_t tag = chunk->GetTag();
        if (tag == QMX_CHUNK_FLNM) return chunk;
        if (tag == QMX_CHUNK_EOFC || chunk->siblingOffset == 0) return nullptr;
        at += chunk->siblingOffset;
    }
    return nullptr;
}

// Must add up to exactly the layout BuildImage writes, because that writes into the block without
// further bounds checks. The order is list header, files, names, end chunk; all but the end chunk
// are rounded to the alignment. With 16, a 20-byte file takes its rounded header plus 32 bytes.
uint64_t QmxFileList::MeasureImage() const {
    const uint32_t a = m_Alignment;
    uint64_t files = 0;
    uint64_t names = 0;
    for (const Entry* entry = m_Head; entry != nullptr; entry = entry->next) {
        files += FileListAlign(QMX_CHUNK_HEADER_SIZE, a) + FileListAlign(entry->size, a);
        names += FileListNameBytes(entry->name);
    }
    return FileListAlign(QMX_FILS_HEADER_BYTES, a) + files +
           FileListAlign(FileListAlign(QMX_CHUNK_HEADER_SIZE, a) + names, a) + QMX_CHUNK_HEADER_SIZE;
}

// Measures, allocates, then fills front to back: file chunks, list header, names and end chunk.
// The new image replaces the old one only after everything has succeeded, so a failure leaves
// m_Image and the entries' pointers as they were.
int32_t QmxFileList::BuildImage() {
    const uint32_t a = m_Alignment;
    const uint64_t total = MeasureImage();
    if (total > UINT32_MAX) {
        QmxLogPrintf("QmxFileList: image of %llu bytes is too large\n", static_cast<unsigned long long>(total));
        AddFlags(QMX_FLAG_FAILED);
        return 0;
    }
    auto* image = static_cast<uint8_t*>(QmxWorkAlloc(static_cast<uint32_t>(total), 16, kFileListImageSource, __LINE__));
    if (image == nullptr) {
        AddFlags(QMX_FLAG_FAILED);
        return 0;
    }
    // The zeros are part of the result: padding, the terminators of the names and the slots of
    // unnamed entries are not written later.
    std::memset(image, 0, total);
    // Entries of a loaded list point into the image they were read from: it stays until the new
    // one holds their data, and stays the list's image when the build fails.
    const auto* previous = static_cast<const uint8_t*>(m_Image);
    const uint32_t previousSize = m_ImageSize;
    const auto inPrevious = [previous, previousSize](const void* data) {
        const auto* at = static_cast<const uint8_t*>(data);
        return previous != nullptr && at >= previous && at < previous + previousSize;
    };

    const auto head = static_cast<uint32_t>(FileListAlign(QMX_FILS_HEADER_BYTES, a));
    const auto fileHeader = static_cast<uint32_t>(FileListAlign(QMX_CHUNK_HEADER_SIZE, a));
    uint32_t at = head;
    for (const Entry* entry = m_Head; entry != nullptr; entry = entry->next) {
        // The failed flag may come from an earlier call, such as a copy that could not be made, so
        // a list that has failed and holds entries gives no image.
        if (IsFailed()) {
            FreeBlock(image);
            return 0;
        }
        // The outer modulo turns a full step into none: with 16, size 20 gives 12 and size 32
        // gives 0 instead of 16.
        const uint32_t padding = (a - entry->size % a) % a;
        // The chunk's size is the exact length of the data; the padding shows only in the offset
        // to the next chunk. Readers therefore get the original size back.
        FileListPutHeader(image + at, QMX_CHUNK_FILE, entry->size, fileHeader, 0, fileHeader + entry->size + padding);
        uint8_t* data = image + at + fileHeader;
        if (entry->kind != QMX_FILE_LIST_MEASURED) {
            // A name stored without its file: no data bytes.
        } else if (entry->data != nullptr) {
            // The data may lie in the previous image, which is why that is still allocated at this
            // point.
            std::memcpy(data, entry->data, entry->size);
        } else if (!ReadEntryFile(*entry, data)) {
            FreeBlock(image);
            return 0;
        }
        at += fileHeader + entry->size + padding;
    }
    const QmxFilsExtension extension{m_Count, m_HeaderValue, a, m_Reserved};
    // Written after the files because its size and next offset depend on where they ended. The
    // size covers all file chunks, and the next offset leads to the names chunk.
    FileListPutHeader(image, QMX_CHUNK_FILS, at - head, head, head, at);
    std::memcpy(image + QMX_CHUNK_HEADER_SIZE, &extension, sizeof extension);

    const uint32_t namesAt = at;
    uint8_t* name = image + namesAt + fileHeader;
    for (const Entry* entry = m_Head; entry != nullptr; entry = entry->next) {
        // Copied without its terminator, which the cleared buffer already provides.
        if (entry->name != nullptr) std::memcpy(name, entry->name, std::strlen(entry->name));
        name += FileListNameBytes(entry->name);
    }
    // Everything between here and the end chunk belongs to the names chunk, so its size includes
    // the padding behind the last name.
    const uint32_t namesLength = static_cast<uint32_t>(total) - QMX_CHUNK_HEADER_SIZE - namesAt;
    FileListPutHeader(image + namesAt, QMX_CHUNK_FLNM, namesLength - fileHeader, fileHeader, 0, namesLength);
    QmxChunkHeader::InitEnd(image + namesAt + namesLength);

    // Entries that pointed into the old image now point at their copies in the new one.
    at = head;
    // Repeats the steps of the first loop, so both must advance by the same amount or the pointers
    // would miss their data. Blocks owned by the list or by the caller keep their pointers.
    for (Entry* entry = m_Head; entry != nullptr; entry = entry->next) {
        if (entry->copy == 0 && inPrevious(entry->data)) entry->data = image + at + fileHeader;
        at += fileHeader + entry->size + (a - entry->size % a) % a;
    }
    // Only safe to release here, after the data has been copied and the entries that pointed into
    // it have been moved over.
    FreeBlock(previous);
    m_Image = image;
    m_ImageSize = static_cast<uint32_t>(total);
    m_ImageCount = m_Count;
    return 1;
}

// An existing image is written as it stands. Entries added or moved since it was built reach the
// file only after another BuildImage.
int32_t QmxFileList::Save(const char* path) {
    if (m_Image == nullptr && BuildImage() == 0) return 0;
    QmxFile file(path);
    if (!atr::WaitUntilIdle(file)) {
        QmxLogPrintf("QmxFileList: cannot open %s for writing\n", path != nullptr ? path : "(no path)");
        AddFlags(QMX_FLAG_FAILED);
        return 0;
    }
    return file.Write(m_Image, m_ImageSize);
}

// Walks from the first file chunk on every call, so the cost grows with the index. The walk is
// given no size limit, because the chunks below m_ImageCount were either built here or checked on
// loading.
const QmxChunkHeader* QmxFileList::FileChunk(int32_t index) const {
    if (m_Image == nullptr || index < 0 || index >= m_ImageCount) return nullptr;
    QmxFilsWalk walk(static_cast<const QmxChunkHeader*>(m_Image));
    const QmxChunkHeader* file = walk.NextFile();
    for (int32_t i = 0; i < index && file != nullptr; ++i) file = walk.NextFile();
    return file;
}

// Null while there is no image. The pointer leads into the image and is good only until BuildImage
// replaces it or the list is destroyed.
const void* QmxFileList::GetData(int32_t index) const {
    const QmxChunkHeader* file = FileChunk(index);
    return file != nullptr ? file->GetData() : nullptr;
}

uint32_t QmxFileList::GetSize(int32_t index) const {
    if (m_Image == nullptr) {
        const Entry* entry = GetEntry(index);
        return entry != nullptr ? entry->size : 0;
    }
    const QmxChunkHeader* file = FileChunk(index);
    return file != nullptr ? file->size : 0;
}

// An unnamed entry gives null when answered from the entries, but an empty string when the image
// has a names chunk, so callers should treat both as no name.
const char* QmxFileList::GetName(int32_t index) const {
    if (m_Image == nullptr) {
        const Entry* entry = GetEntry(index);
        return entry != nullptr ? entry->name : nullptr;
    }
    const QmxChunkHeader* names = index >= 0 ? FindNames() : nullptr;
    if (names == nullptr) return nullptr;
    const auto* at = reinterpret_cast<const char*>(names) + names->headerSize;
    const char* limit = at + names->size;
    for (int32_t i = 0; i < index && at < limit; ++i) {
        const void* zero = std::memchr(at, 0, static_cast<size_t>(limit - at));
        if (zero == nullptr) return nullptr;
        // Must step exactly as BuildImage laid the names out; a different rounding would return
        // text from the middle of a name.
        at += zero == at ? 4 : FileListNameBytes(at);
    }
    return at < limit && std::memchr(at, 0, static_cast<size_t>(limit - at)) != nullptr ? at : nullptr;
}
