// QmxFileList gathers named blocks (files from disk, or blocks in memory) into one "FILS" image
// (layout in effect/core/qmx_fils.h) and reads such images back; the entries of a loaded list
// point into the list's own copy of the image. Entries, names, copies and images live on the
// work heap. Every allocation or file failure sets the failed flag, which is never cleared; a
// failed list can still be asked and destroyed.
#pragma once

#include <cstdint>

#include "effect/core/qmx_base.h"

struct QmxChunkHeader;

inline constexpr uint32_t QMX_TAG_FILE_LIST = VoMakeTag("FILS");
// Kind of an entry whose file was opened and measured when it was added; any other kind is a
// name given without opening its file.
inline constexpr int32_t QMX_FILE_LIST_MEASURED = 0;

class QmxFileList : public QmxBase {
public:
    struct Entry {
        Entry* previous;
        Entry* next;
        const void* data;  // the block, or null
        char* name;        // owned copy, or null
        uint32_t size;
        int32_t copy;  // nonzero when the list owns the data
        int32_t kind;
    };

    QmxFileList();
    // Loaded from the file when a path is given. The file is outside data: its chunks, offsets,
    // count and names are checked against its size, and a damaged file leaves an empty failed
    // list.
    explicit QmxFileList(const char* path);
    // Loaded from a copy of an image the program built itself (walked up to its end chunk).
    explicit QmxFileList(const QmxChunkHeader* image);
    // The same for outside data: `available` bytes from the image's start bound every walk.
    QmxFileList(const QmxChunkHeader* image, uint64_t available);
    ~QmxFileList() override;
    QmxFileList(const QmxFileList&) = delete;
    QmxFileList& operator=(const QmxFileList&) = delete;

    // A negative position appends. Without copy the caller keeps the data alive. The position
    // used, or -1.
    int32_t AddData(const void* data, uint32_t size, int32_t copy, const char* name, int32_t position);
    // Kind 0 opens the file for its size and holds each name once; other kinds store the name
    // only. The position used (or the earlier entry's index), or -1.
    int32_t AddFile(const char* name, int32_t position, int32_t kind);
    // Four zero bytes without a name.
    int32_t AddPadding(int32_t position);
    // 1, or 0 with the failed flag set; reads the files of measured entries that have no data.
    int32_t BuildImage();
    // Builds the image when there is none; the file write's result, or 0.
    int32_t Save(const char* path);

    void* GetImage() const { return m_Image; }
    uint32_t GetImageSize() const { return m_ImageSize; }
    int32_t GetCount() const { return m_Count; }
    // A positive multiple of 4; anything else is refused with a message.
    void SetAlignment(uint32_t alignment);
    void SetHeaderValue(int32_t value) { m_HeaderValue = value; }
    uint32_t GetAlignment() const { return m_Alignment; }

    // With an image these answer from it, else from the entries.
    const void* GetData(int32_t index) const;
    uint32_t GetSize(int32_t index) const;
    const char* GetName(int32_t index) const;
    // The index (counting every entry) of the first entry with that non-empty name and kind.
    int32_t FindFile(const char* name, int32_t kind) const;
    // The size of the named kind-1 entry; 0 when there is none.
    uint32_t GetFileSize(const char* name) const;
    // Moves entry `from` so that it stands at index `to` (0 <= to < count).
    void MoveEntry(int32_t from, int32_t to);
    Entry* GetEntry(int32_t index) const;

private:
    // Work-heap release that passes over null (the heap reports null as an illegal block).
    static void FreeBlock(const void* block);
    void Clear();
    Entry* Insert(int32_t position);
    void Unlink(Entry* entry);
    void Link(Entry* entry, Entry* before);
    char* CopyName(const char* name);
    // The measured entry's file read whole into `out`; false with the failed flag set.
    bool ReadEntryFile(const Entry& entry, uint8_t* out);
    uint64_t MeasureImage() const;
    void LoadChecked(const uint8_t* image, uint64_t available, bool anyTag, bool copyImage);
    bool AdoptEntries(const char* who);
    const QmxChunkHeader* FindNames() const;
    const QmxChunkHeader* FileChunk(int32_t index) const;

    void* m_Image = nullptr;
    int32_t m_Count = 0;
    int32_t m_HeaderValue = -1;
    uint32_t m_Alignment = 16;
    uint32_t m_Reserved = 0;
    Entry* m_Head = nullptr;
    Entry* m_Tail = nullptr;
    uint32_t m_ImageSize = 0;
    // FILE chunks of the image that were built or checked; the image answers for these only.
    int32_t m_ImageCount = 0;
};
