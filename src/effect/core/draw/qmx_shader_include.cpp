// The include folders of the shader compile and the include callback that reads from them.
#include <cstdio>
#include <cstring>
#include <string>

#include "effect/core/draw/qmx_shader_cache.h"
#include "effect/core/qm_string.h"
#include "framework/memory/vo_memory.h"

namespace {

// Each path is kept whole in a block of its own, however long it is.
struct IncludePathList {
    char** paths = nullptr;
    // Capacity counts the allocated slots and count the paths stored in them; the stored paths
    // fill the front without gaps.
    int32_t capacity = 0;
    int32_t count = 0;
};

IncludePathList g_IncludePaths;

bool IsIncludeBlank(char c) { return c == ' ' || c == '\t'; }

// The piece [begin, end) without its leading and trailing blanks.
void TrimRange(const char** begin, const char** end) {
    while (*begin < *end && IsIncludeBlank(**begin)) ++*begin;
    while (*end > *begin && IsIncludeBlank((*end)[-1])) --*end;
}

void FreeIncludeList(IncludePathList* list) {
    // Runs over every slot, not just the stored paths, so the unused ones must be null.
    for (int32_t i = 0; i < list->capacity; ++i) VoMemFree(list->paths[i]);
    VoMemFree(list->paths);
    *list = IncludePathList{};
}

// The whole file in a fresh block; false when it is missing, empty or unreadable.
bool ReadIncludeFile(const char* path, void** block, uint32_t* size) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return false;
    bool ok = std::fseek(file, 0, SEEK_END) == 0;
    const long length = ok ? std::ftell(file) : -1;
    // The size must fit the 32-bit field of the include record. The seek back to the start is
    // needed because measuring left the position at the end.
    ok = ok && length > 0 && static_cast<unsigned long>(length) <= UINT32_MAX && std::fseek(file, 0, SEEK_SET) == 0;
    void* data = ok ? VoMemAlloc(static_cast<size_t>(length)) : nullptr;
    // A short read counts as failure, so a partly filled block is never handed out.
    ok = data != nullptr && std::fread(data, 1, static_cast<size_t>(length), file) == static_cast<size_t>(length);
    std::fclose(file);
    if (!ok) {
        VoMemFree(data);
        return false;
    }
    *block = data;
    *size = static_cast<uint32_t>(length);
    return true;
}

// On success the block belongs to the caller, who returns it through the close message. On failure
// the outputs are left unwritten.
HRESULT OpenInclude(QmxShaderIncludeRecord* record) {
    const char* name = static_cast<const char*>(record->nameOrBlock);
    if (name == nullptr || record->data == nullptr || record->size == nullptr) return E_FAIL;
    void* block = nullptr;
    uint32_t size = 0;
    bool found = false;
    // Folder order decides: with "a" and "b" listed, "a/x.h" hides "b/x.h". An empty file does not
    // count as found, so the search goes on.
    for (int32_t i = 0; i < g_IncludePaths.count && !found; ++i) {
        const std::string path = std::string(g_IncludePaths.paths[i]) + "/" + name;
        found = ReadIncludeFile(path.c_str(), &block, &size);
    }
    if (!found) found = ReadIncludeFile(name, &block, &size);
    if (!found) return E_FAIL;
    *record->data = block;
    *record->size = size;
    return S_OK;
}

}  // namespace

void QmxTrimBlanks(QmString* out, const char* text) {
    if (out == nullptr) return;
    const char* begin = text != nullptr ? text : "";
    const char* end = begin + std::strlen(begin);
    TrimRange(&begin, &end);
    out->AssignRange(begin, end);
}

void QmxClearIncludePaths() { FreeIncludeList(&g_IncludePaths); }

// Builds the new list aside and replaces the global one only when every allocation has succeeded.
int32_t QmxSetIncludePaths(const char* text) {
    if (text == nullptr) return 0;
    // Separators plus one is the upper bound on paths: "a; ;b" gets 3 slots, of which 2 are used.
    int64_t pieces = 1;
    for (const char* c = text; *c != '\0'; ++c) pieces += *c == ';' ? 1 : 0;
    IncludePathList list;
    // Keeps the array's byte size within INT32_MAX, so the piece count also fits the 32-bit
    // capacity.
    list.paths = pieces <= INT32_MAX / static_cast<int64_t>(sizeof(char*))
                     ? static_cast<char**>(VoMemAlloc(static_cast<size_t>(pieces) * sizeof(char*)))
                     : nullptr;
    if (list.paths == nullptr) return -1;
    list.capacity = static_cast<int32_t>(pieces);
    // FreeIncludeList visits all slots, so they must be null before any path is stored or an early
    // exit can occur.
    std::memset(list.paths, 0, static_cast<size_t>(pieces) * sizeof(char*));
    for (const char* piece = text;;) {
        const char* end = std::strchr(piece, ';');
        // Taken before trimming, which moves end back over blanks and away from the separator.
        const char* next = end != nullptr ? end + 1 : nullptr;
        if (end == nullptr) end = piece + std::strlen(piece);
        const char* begin = piece;
        TrimRange(&begin, &end);
        if (begin < end) {
            const size_t length = static_cast<size_t>(end - begin);
            char* path = static_cast<char*>(VoMemAlloc(length + 1));
            if (path == nullptr) {
                // Frees the half-built list only; the global list is still intact.
                FreeIncludeList(&list);
                return -1;
            }
            std::memcpy(path, begin, length);
            path[length] = '\0';
            list.paths[list.count++] = path;
        }
        if (next == nullptr) break;
        piece = next;
    }
    FreeIncludeList(&g_IncludePaths);
    if (list.count == 0) {
        // No paths were stored, but the slot array itself still has to be freed.
        FreeIncludeList(&list);
        return 0;
    }
    // The struct copy hands the blocks over to the global list, so the local one must not be
    // freed.
    g_IncludePaths = list;
    return 1;
}

int32_t QmxGetIncludePathCount() { return g_IncludePaths.count; }

const char* QmxGetIncludePath(int32_t index) {
    return index >= 0 && index < g_IncludePaths.count ? g_IncludePaths.paths[index] : nullptr;
}

HRESULT QmxShaderInclude(int32_t message, int32_t kind, QmxShaderIncludeRecord* record) {
    if (record == nullptr) return E_FAIL;
    // Message and kind must match as a pair; an open message with the close kind fails.
    if (message == QMX_INCLUDE_MESSAGE_OPEN && kind == QMX_INCLUDE_KIND_OPEN) return OpenInclude(record);
    if (message == QMX_INCLUDE_MESSAGE_CLOSE && kind == QMX_INCLUDE_KIND_CLOSE) {
        VoMemFree(const_cast<void*>(record->nameOrBlock));
        return S_OK;
    }
    return E_FAIL;
}
