/*
 * Reads whole files into caller buffers and turns the files named by a model's texture list into
 * texture records. The data folder and the texture folder are shared state of this file: each load
 * joins the current text with a name, so the folders have to be set before the loads that depend
 * on them. A texture load resolves the entry's name inside the image, reads the file into a work
 * block, finds where the picture starts and hands it to the graphics library. Releasing goes by a
 * flag bit in each record, which the loader clears for textures it did not create.
 */
#include "effect/core/model/qmx_data_files.h"

#include <cstring>
#include <string>

#include "effect/core/qmx_file.h"
#include "effect/core/qmx_heap.h"
#include "framework/base/vo_debug.h"
#include "framework/memory/arena.h"
#include "platform/d3d9/d3d9_texture_source.h"
#include "xw/object/xw_object.h"
#include "xw/texture/xw_texture.h"
#include "xw/texture/xw_texture_record.h"

namespace {

constexpr size_t kQmxFolderCapacity = 256;
constexpr uint32_t kQmxGbixHeader = 64;
constexpr uint32_t kQmxGbixLongHeader = 2048;

char g_QmxDataFolder[kQmxFolderCapacity] = "";
char g_QmxTextureFolder[kQmxFolderCapacity] = "";

// A null folder is stored as an empty text. The buffer holds 256 bytes with the closing zero, so
// 255 characters fit and 256 are refused before anything is copied, which keeps the old prefix.
int32_t QmxStoreFolder(char* out, const char* folder, const char* who) {
    const char* text = folder != nullptr ? folder : "";
    const size_t length = std::strlen(text);
    if (length >= kQmxFolderCapacity) {
        VoPrintError("%s: the folder text is longer than %u bytes", who, unsigned(kQmxFolderCapacity - 1));
        return 0;
    }
    std::memcpy(out, text, length + 1);
    return 1;
}

uint32_t QmxSizeOf(const char* folder, const char* name) {
    if (name == nullptr) return 0;
    QmxFile file(folder, name);
    file.Open();
    return file.IsFailed() ? 0 : file.GetSize();
}

int32_t QmxReadWhole(const char* folder, const char* name, void* buffer, uint32_t capacity) {
    if (name == nullptr || buffer == nullptr) return -1;
    QmxFile file(folder, name);
    file.Open();
    const uint32_t size = file.IsFailed() ? 0 : file.GetSize();
    // The size is compared before the read, so a file larger than the buffer leaves it untouched.
    // An empty file counts as a failure too, but prints nothing.
    if (size == 0 || size > capacity) {
        if (size > capacity) VoPrintError("QmxReadFile: \"%s%s\" is larger than the buffer", folder, name);
        return -1;
    }
    file.Read(buffer, 0, size);
    if (file.IsFailed() || file.GetLoadedSize() != size) return -1;
    return static_cast<int32_t>(size);
}

// The start of the image in a texture file, or -1 when the file does not hold one.
int64_t QmxImageStart(const uint8_t* file, uint32_t size) {
    // A file shorter than 64 bytes or without the GBIX mark is taken as a bare image starting at
    // 0.
    if (size < kQmxGbixHeader || std::memcmp(file, "GBIX", 4) != 0) return 0;
    uint32_t word52;
    std::memcpy(&word52, file + 52, 4);
    // The word at byte 52 picks the header length: nonzero gives 64, zero gives 2048. A 2048-byte
    // file with a zero word has nothing left after its header and yields -1.
    const uint32_t start = word52 != 0 ? kQmxGbixHeader : kQmxGbixLongHeader;
    if (start >= size) return -1;
    return start;
}

}  // namespace

int32_t QmxSetDataFolder(const char* folder) {
    return QmxStoreFolder(g_QmxDataFolder, folder, "QmxSetDataFolder");
}

int32_t QmxSetTextureFolder(const char* folder) {
    return QmxStoreFolder(g_QmxTextureFolder, folder, "QmxSetTextureFolder");
}

uint32_t QmxGetDataFileSize(const char* name) {
    return QmxSizeOf(g_QmxDataFolder, name);
}

int32_t QmxReadDataFile(const char* name, void* buffer, uint32_t capacity) {
    return QmxReadWhole(g_QmxDataFolder, name, buffer, capacity);
}

uint32_t QmxGetFileSize(const char* path) {
    return QmxSizeOf("", path);
}

int32_t QmxReadFile(const char* path, void* buffer, uint32_t capacity) {
    return QmxReadWhole("", path, buffer, capacity);
}

const char* QmxTextureEntryName(const XwTextureListEntry* entry, const void* image, size_t size) {
    if (entry == nullptr || !arena::Contains(image)) return nullptr;
    const uint64_t start = arena::OffsetOf(image);
    const uint64_t reference = entry->m_Reference;
    // References and the image start are compared as arena offsets. With an image of 100 bytes at
    // offset 1000, reference 1090 is accepted and 1100 refused; the text then has 10 bytes in
    // which its closing zero must appear.
    if (reference < start || reference >= start + size) return nullptr;
    const auto* text = static_cast<const char*>(arena::AtOffset(entry->m_Reference));
    return std::memchr(text, 0, static_cast<size_t>(start + size - reference)) != nullptr ? text : nullptr;
}

int32_t QmxLoadTextureFile(XwTexture* record, const XwTextureListEntry* entry, const void* image, size_t size) {
    if (record == nullptr || entry == nullptr) return -1;
    if (entry->m_Flags & QMX_TEXTURE_FILE_PRESET) {
        record->m_User1 = entry->m_User1;
        record->m_User2 = entry->m_User2;
        // Clearing this word makes QmxReleaseTextureFiles pass over the record, so a texture the
        // entry brought along is not released with the list.
        record->m_User3 = 0;
        return 1;
    }
    const char* name = QmxTextureEntryName(entry, image, size);
    if (name == nullptr) {
        VoPrintError("QmxLoadTextureFile: the entry names no file");
        return -1;
    }
    QmxFile file(g_QmxTextureFolder, name);
    file.Open();
    const uint32_t fileSize = file.IsFailed() ? 0 : file.GetSize();
    if (fileSize == 0) return -1;
    auto* bytes = static_cast<uint8_t*>(QmxWorkAlloc(fileSize, 16, __FILE__, __LINE__));
    if (bytes == nullptr) return -1;
    file.Read(bytes, 0, fileSize);
    // From here on failures only set the result, so that every path reaches the free of the work
    // block.
    int32_t result = -1;
    const int64_t start = QmxImageStart(bytes, fileSize);
    if (file.IsFailed() || file.GetLoadedSize() != fileSize) {
        VoPrintError("QmxLoadTextureFile: \"%s%s\" could not be read", g_QmxTextureFolder, name);
    } else if (start < 0) {
        VoPrintError("QmxLoadTextureFile: \"%s%s\" ends before its image", g_QmxTextureFolder, name);
    } else {
        // The first 64 bytes of a GBIX file become the start of the record, even when the image
        // begins at 2048. A bare image has no such header, so that part is zeroed instead.
        if (start == 0) std::memset(record, 0, kQmxGbixHeader);
        else std::memcpy(record, bytes, kQmxGbixHeader);
        const bool noModes = (entry->m_Flags & XW_TEXTURE_ENTRY_NO_FILTERS) != 0;
        // Declared before the scope object so that the text outlives it.
        const std::string source = std::string(g_QmxTextureFolder) + name;
        const d3d9::TextureSourceScope named(source.c_str());
        // User values count only when their flag is set, and the second is cut to 16 bits. The
        // last argument is what remains after the header: 5000 bytes with a start of 2048 pass
        // 2952.
        result = xwCreateTextureFromMemory(
            record, bytes + start, noModes ? 0 : static_cast<uint16_t>(entry->m_MinMode),
            noModes ? 0 : static_cast<uint16_t>(entry->m_MagMode),
            (entry->m_Flags & XW_TEXTURE_ENTRY_HAS_U1) ? entry->m_User1 : 0,
            (entry->m_Flags & XW_TEXTURE_ENTRY_HAS_U2) ? (entry->m_User2 & 0xFFFF) : 0, 1,
            fileSize - static_cast<uint32_t>(start));
    }
    QmxWorkFree(bytes, __FILE__, __LINE__);
    return result;
}

int32_t QmxLoadTextureFiles(XwTextureList* list, const XwTextureListChunk* files, const void* image, size_t size) {
    if (list == nullptr || files == nullptr) return -1;
    const int32_t count = list->m_Count < files->m_Count ? list->m_Count : files->m_Count;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t result = QmxLoadTextureFile(&list->m_Entries.get()[i], &files->m_Entries.get()[i], image, size);
        // Records filled before the failure keep their textures; the caller still has to release
        // them.
        if (result < 0) return result;
    }
    return 1;
}

int32_t QmxReleaseTextureFiles(XwTextureList* list) {
    if (list == nullptr) return 1;
    for (int32_t i = 0; i < list->m_Count; ++i) {
        XwTexture& record = list->m_Entries.get()[i];
        if (!(record.m_User3 & 1)) continue;
        const int32_t result = xwReleaseTexture(&record);
        // Records after the failing one have not been visited and still hold their textures.
        if (result < 0) return result;
    }
    return 1;
}
