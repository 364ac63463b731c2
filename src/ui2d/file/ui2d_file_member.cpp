// The archive-member steps of a load: wait for the right archive, then find the member in its
// index and copy or inflate it into the request's buffer.
#include <algorithm>
#include <cstring>

#include "framework/base/vo_debug.h"
#include "game/memory_category.h"
#include "ui2d/file/file_manager.h"
#include "ui2d/file/ui2d_file.h"
#include "util/gzip/gzip.h"
#include "util/trace/util_trace.h"

namespace {

constexpr uint32_t kStagingSize = 8192;

// A gzip member that ended by itself (complete, or the buffer full) with exactly `size` bytes
// out; one still waiting for input is short. A stream that inflates to more stops at the
// buffer's end, which counts as whole.
bool InflatedWhole(const prj::GzipInflater& inflater, uint32_t size) {
    if (!inflater.ended() || inflater.stream.total_out != size) return false;
    return inflater.last_result == Z_STREAM_END || inflater.last_result == Z_OK ||
           inflater.last_result == Z_BUF_ERROR;
}

}  // namespace

bool File::StepWaitArchive() {
    FileManager* manager = FileManager_Get();
    File& archive = manager->archiveFile;
    if (archive.IsIdle()) {
        archive.RequestLoad(nullptr, m_ArchivePath, MEMC_TMP, manager->keepWholeArchiveRequested);
        manager->keepWholeArchive = manager->keepWholeArchiveRequested;
        manager->archiveIndex.Reset();
        archive.SetDevice(0);
        archive.SetPriority(1);
        m_State = kFileParseIndex;
        return true;
    }
    if (archive.IsBusy()) return false;
    if (std::strcmp(archive.GetName(), m_ArchivePath) == 0) {
        m_State = kFileParseIndex;
        return true;
    }
    // Another archive is open (or the last one failed): drop it; the next step opens ours.
    archive.Release();
    manager->archiveIndex.Reset();
    return false;
}

bool File::StepReadMember() {
    FileManager* manager = FileManager_Get();
    const FarcIndex& index = manager->archiveIndex;
    const int32_t position = index.Find(m_Name);
    const FarcEntry* entry = position >= 0 ? &index.Entries()[static_cast<size_t>(position)] : nullptr;
    const uint32_t size =
        entry == nullptr ? 0 : (entry->inflatedSize != 0 ? entry->inflatedSize : entry->storedSize);
    if (size == 0) {
        prj::UtilTrace("File::exec_load(): file not found in farc. (%s)\n", m_Name);
        m_State = kFileFailed;
        return false;
    }
    m_Size = size;
    if (m_Data == nullptr && !AllocBuffer()) return false;

    bool filled;
    if (manager->keepWholeArchive) {
        const uint8_t* source = index.Data() + entry->offset;
        if (entry->inflatedSize == 0) {
            std::memcpy(m_Data, source, size);
            filled = true;
        } else {
            prj::GzipInflater inflater(m_Data, size);
            inflater.feed(source, entry->storedSize, false);
            filled = InflatedWhole(inflater, size);
            inflater.end();
        }
    } else if (entry->inflatedSize == 0) {
        filled = ReadStoredMember(entry->offset);
    } else {
        filled = ReadCompressedMember(entry->offset, entry->storedSize);
    }
    if (!filled) {
        FailMember();
        return false;
    }
    m_State = kFileAnnounce;
    return true;
}

bool File::ReadStoredMember(uint32_t offset) {
    std::FILE* stream = FileManager_Get()->archiveFile.m_Stream;
    if (stream == nullptr) return false;
    const bool read = std::fseek(stream, static_cast<long>(offset), SEEK_SET) == 0 &&
                      std::fread(m_Data, 1, m_Size, stream) == m_Size;
    std::fseek(stream, 0, SEEK_SET);
    return read;
}

bool File::ReadCompressedMember(uint32_t offset, uint32_t storedSize) {
    std::FILE* stream = FileManager_Get()->archiveFile.m_Stream;
    if (stream == nullptr) return false;
    auto* staging = static_cast<uint8_t*>(MemCat_Alloc(MEMC_TMP, kStagingSize, "cmp_file"));
    if (staging == nullptr) return false;
    prj::GzipInflater inflater(m_Data, m_Size);
    bool readFailed = std::fseek(stream, static_cast<long>(offset), SEEK_SET) != 0;
    uint32_t remaining = storedSize;
    while (!readFailed && !inflater.ended()) {
        const uint32_t count = std::min(remaining, kStagingSize);
        if (count == 0 || std::fread(staging, 1, count, stream) != count) {
            readFailed = count != 0;
            break;
        }
        remaining -= count;
        if (inflater.feed(staging, count, false) < 0) break;
    }
    const bool whole = !readFailed && InflatedWhole(inflater, m_Size);
    inflater.end();
    std::fseek(stream, 0, SEEK_SET);
    MemCat_Free(MEMC_TMP, staging);
    return whole;
}

void File::FailMember() {
    VoPrintError("File: member %s of %s is damaged (%u bytes expected)\n", m_Name, m_ArchivePath, m_Size);
    FreeBuffer();
    m_State = kFileFailed;
}
