/*
 * Keeps an ordered, doubly linked list of blocks and file names, from which the image code later
 * builds one chunked image. Adding goes through one path: a zeroed record is allocated, linked at
 * its position and counted, and only then are data and name filled in. An entry's index is simply
 * its place in the list, so inserting or moving shifts the indices of others. Record, name and
 * copied data are separate heap blocks, released together with the image when the list is cleared.
 * Changes to the entries do not alter an image that already exists.
 */
#include "effect/atre/qmx_file_list.h"

#include <cstring>

#include "effect/atre/atr_file_wait.h"
#include "effect/core/qmx_file.h"
#include "effect/core/qmx_heap.h"
#include "effect/core/qmx_log.h"

namespace {
constexpr char kFileListSource[] = "qmx_file_list";
}  // namespace

QmxFileList::QmxFileList() {
    SetTag(QMX_TAG_FILE_LIST);
}

QmxFileList::~QmxFileList() {
    Clear();
}

void QmxFileList::FreeBlock(const void* block) {
    if (block != nullptr) QmxWorkFree(const_cast<void*>(block), kFileListSource, __LINE__);
}

void QmxFileList::Clear() {
    for (Entry* entry = m_Head; entry != nullptr;) {
        // The link is read before the record holding it is freed. Data is released only when the
        // list owns it; other blocks belong to the caller or lie inside m_Image, which is freed as
        // a whole below.
        Entry* next = entry->next;
        if (entry->copy != 0) FreeBlock(entry->data);
        FreeBlock(entry->name);
        FreeBlock(entry);
        entry = next;
    }
    m_Head = m_Tail = nullptr;
    m_Count = 0;
    FreeBlock(m_Image);
    m_Image = nullptr;
    m_ImageSize = 0;
    m_ImageCount = 0;
}

void QmxFileList::SetAlignment(uint32_t alignment) {
    // Zero needs its own test because it passes the modulo one, and the image code divides by the
    // alignment. Multiples of 4 also keep the chunk offsets divisible by 4, which loading insists
    // on. A power of two is not required.
    if (alignment == 0 || alignment % 4 != 0) {
        QmxLogPrintf("QmxFileList: alignment %u is not a positive multiple of 4\n", alignment);
        return;
    }
    m_Alignment = alignment;
}

QmxFileList::Entry* QmxFileList::GetEntry(int32_t index) const {
    if (index < 0) return nullptr;
    Entry* entry = m_Head;
    // An index past the end gives null, which Link in turn takes to mean "append".
    for (int32_t i = 0; entry != nullptr && i < index; ++i) entry = entry->next;
    return entry;
}

// Puts the entry in front of "before", or at the tail when that is null. Neither this nor Unlink
// changes m_Count, so moving an entry leaves the count right.
void QmxFileList::Link(Entry* entry, Entry* before) {
    entry->next = before;
    entry->previous = before != nullptr ? before->previous : m_Tail;
    if (entry->previous != nullptr) {
        entry->previous->next = entry;
    } else {
        m_Head = entry;
    }
    if (before != nullptr) {
        before->previous = entry;
    } else {
        m_Tail = entry;
    }
}

void QmxFileList::Unlink(Entry* entry) {
    if (entry->previous != nullptr) {
        entry->previous->next = entry->next;
    } else {
        m_Head = entry->next;
    }
    if (entry->next != nullptr) {
        entry->next->previous = entry->previous;
    } else {
        m_Tail = entry->previous;
    }
    entry->previous = entry->next = nullptr;
}

// Does not raise m_Count; the caller has to do it as soon as this succeeds.
QmxFileList::Entry* QmxFileList::Insert(int32_t position) {
    auto* entry = static_cast<Entry*>(QmxWorkAlloc(sizeof(Entry), 0, kFileListSource, __LINE__));
    if (entry == nullptr) {
        AddFlags(QMX_FLAG_FAILED);
        return nullptr;
    }
    // Zeroing gives an entry without data or name that owns nothing. Its kind is 0, the measured
    // one, and AddData leaves it so.
    std::memset(entry, 0, sizeof *entry);
    Link(entry, GetEntry(position));
    return entry;
}

char* QmxFileList::CopyName(const char* name) {
    const size_t length = std::strlen(name);
    auto* copy = static_cast<char*>(QmxWorkAlloc(static_cast<uint32_t>(length + 1), 0, kFileListSource, __LINE__));
    if (copy == nullptr) {
        AddFlags(QMX_FLAG_FAILED);
        return nullptr;
    }
    std::memcpy(copy, name, length + 1);
    return copy;
}

int32_t QmxFileList::AddData(const void* data, uint32_t size, int32_t copy, const char* name, int32_t position) {
    if (position < 0) position = m_Count;
    Entry* entry = Insert(position);
    if (entry == nullptr) return -1;
    // Linked before the copies are made, so that a failure leaves an entry the destructor frees.
    ++m_Count;
    entry->size = size;
    entry->copy = copy;
    if (data != nullptr && copy != 0) {
        // An empty block needs no allocation, so null is a failure only when size is not 0.
        void* block = size != 0 ? QmxWorkAlloc(size, 0, kFileListSource, __LINE__) : nullptr;
        if (block == nullptr && size != 0) {
            entry->copy = 0;
            AddFlags(QMX_FLAG_FAILED);
            return -1;
        }
        if (size != 0) std::memcpy(block, data, size);
        entry->data = block;
    } else {
        entry->data = data;
    }
    // An empty name is stored as no name. If the copy fails the result is -1, but the entry stays
    // linked and counted.
    if (name != nullptr && name[0] != '\0' && (entry->name = CopyName(name)) == nullptr) return -1;
    return position;
}

int32_t QmxFileList::AddPadding(int32_t position) {
    static constexpr uint8_t kZeros[4] = {};
    return AddData(kZeros, sizeof kZeros, 1, nullptr, position);
}

int32_t QmxFileList::AddFile(const char* name, int32_t position, int32_t kind) {
    if (name == nullptr || name[0] == '\0') return -1;
    uint32_t size = 0;
    if (kind == QMX_FILE_LIST_MEASURED) {
        // A name already held as kind 0 gives the earlier index and the requested position is
        // ignored. Named blocks from AddData are kind 0 as well, so they are found here too.
        const int32_t known = FindFile(name, QMX_FILE_LIST_MEASURED);
        if (known >= 0) return known;
        QmxFile file(name);
        size = atr::WaitUntilIdle(file) ? file.GetSize() : 0;
        if (size == 0) {
            QmxLogPrintf("QmxFileList: cannot open %s or it is empty\n", name);
            AddFlags(QMX_FLAG_FAILED);
            return -1;
        }
    }
    if (position < 0) position = m_Count;
    Entry* entry = Insert(position);
    if (entry == nullptr) return -1;
    ++m_Count;
    entry->size = size;
    entry->kind = kind;
    if ((entry->name = CopyName(name)) == nullptr) return -1;
    return position;
}

// Names match byte for byte, including case, and the kind must match too. Unnamed entries are
// skipped but still counted in the index.
int32_t QmxFileList::FindFile(const char* name, int32_t kind) const {
    if (name == nullptr) return -1;
    int32_t index = 0;
    for (const Entry* entry = m_Head; entry != nullptr; entry = entry->next, ++index) {
        if (entry->kind == kind && entry->name != nullptr && std::strcmp(entry->name, name) == 0) return index;
    }
    return -1;
}

uint32_t QmxFileList::GetFileSize(const char* name) const {
    const int32_t index = FindFile(name, 1);
    return index < 0 ? 0 : GetSize(index);
}

void QmxFileList::MoveEntry(int32_t from, int32_t to) {
    if (from < 0 || to < 0 || to >= m_Count) return;
    Entry* entry = GetEntry(from);
    if (entry == nullptr) return;
    // Taken out first, so that "to" counts the list without it: moving 0 to 2 in A B C D leaves B
    // C D, goes in front of D and gives B C A D. For the last index GetEntry returns null and the
    // entry is appended.
    Unlink(entry);
    Link(entry, GetEntry(to));
}

bool QmxFileList::ReadEntryFile(const Entry& entry, uint8_t* out) {
    QmxFile file(entry.name);
    const uint32_t size = atr::WaitUntilIdle(file) ? file.GetSize() : 0;
    // The image was laid out from the size noted earlier, and out has room for just that many
    // bytes. A file that has grown since would overrun its chunk.
    if (size != entry.size) {
        QmxLogPrintf("QmxFileList: %s cannot be read or no longer holds %u bytes\n",
                     entry.name != nullptr ? entry.name : "(no name)", entry.size);
        AddFlags(QMX_FLAG_FAILED);
        return false;
    }
    if (size != 0 && (file.Read(out, 0, size) <= 0 || file.IsFailed())) {
        QmxLogPrintf("QmxFileList: %s cannot be read\n", entry.name);
        AddFlags(QMX_FLAG_FAILED);
        return false;
    }
    return true;
}
