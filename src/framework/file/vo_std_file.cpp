/*
 * Carries out the sub-steps of a file request on a Win32 handle. The request procedures open the
 * file first, then size, seek, read or write through the same handle, taking offset, size and
 * buffer from m_Current. A result of 1 means finished, and errors go through Fail; only the
 * buffered read returns 0, to be called again while data remains. m_Handle, m_OpenFlag and
 * m_Writable change together on opening and closing, and a write discards the cached size.
 */
#include "framework/file/vo_std_file.h"

#include <algorithm>

#include "framework/base/vo_debug.h"
#include "framework/fifo/vo_fifo.h"
#include "platform/win32/file_api.h"

VoStdFile::VoStdFile(const char* assign, const char* fileName)
    : VoFileBase(assign, fileName), m_Handle(INVALID_HANDLE_VALUE) {}

// Close is resolved to this class here, even for a derived object, because a destructor does not
// dispatch further down.
VoStdFile::~VoStdFile() {
    if (m_Handle != INVALID_HANDLE_VALUE) Close();
}

// When CloseHandle fails, the handle and flags stay as they are and 0 is returned. Closing a file
// that is not open counts as success.
int32_t VoStdFile::Close() {
    if (m_Handle != INVALID_HANDLE_VALUE) {
        if (!CloseHandle(m_Handle)) {
            VoPrintWarning("File close error.");
            return 0;
        }
        m_Handle = INVALID_HANDLE_VALUE;
        m_OpenFlag = 0;
        m_Writable = false;
    }
    VoPrintInfo("VOFS: Close");
    return 1;
}

int32_t VoStdFile::ExecOpenRead() {
    if (m_Handle != INVALID_HANDLE_VALUE) return 1;
    m_Handle = CreateFileA(m_Path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_Handle == INVALID_HANDLE_VALUE) {
        VoPrintInfo("VOFS: Read open error %s (%d)", m_Path, -1);
        return Fail(VOFS_ERROR_OPEN);
    }
    m_OpenFlag = 1;
    return 1;
}

int32_t VoStdFile::ExecOpenWrite() {
    if (m_Handle != INVALID_HANDLE_VALUE) {
        // A handle opened for reading cannot write, and its sharing mode would block the exclusive
        // open below, so it is closed first.
        if (m_Writable) return 1;
        Close();
    }
    // OPEN_ALWAYS creates a missing file but keeps the contents of an existing one; ExecWrite
    // decides whether to cut it.
    m_Handle = CreateFileA(m_Path, GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_Handle == INVALID_HANDLE_VALUE) {
        VoPrintInfo("VOFS: Write open error %s (%d)", m_Path, -1);
        return Fail(VOFS_ERROR_OPEN);
    }
    m_OpenFlag = 1;
    m_Writable = true;
    return 1;
}

int32_t VoStdFile::ExecGetSize() {
    if (m_FileSize >= 0) return 1;
    DWORD high = 0;
    DWORD size = GetFileSize(m_Handle, &high);
    // Sizes are held as int32_t with -1 for unknown, so the largest file accepted has 2147483647
    // bytes. One byte more turns negative in the cast and fails.
    if (size == INVALID_FILE_SIZE || high != 0 || static_cast<int32_t>(size) < 0) return Fail(VOFS_ERROR_SIZE);
    m_FileSize = static_cast<int32_t>(size);
    m_ByteSize = m_FileSize;
    VoPrintInfo("VOFS: Get size of %s = %d.", m_Path, m_FileSize);
    return 1;
}

int32_t VoStdFile::ExecSeek() {
    if (SetFilePointer(m_Handle, m_Current.offset, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) {
        return Fail(VOFS_ERROR_SEEK);
    }
    VoPrintInfo("VOFS: Seek at %d on %s.", m_Current.offset, m_Path);
    return 1;
}

// Repeats ReadFile because one call may deliver less than was asked for. A successful call with 0
// bytes means the end of the file.
bool VoStdFile::ReadFully(void* buffer, int32_t count) {
    auto* out = static_cast<uint8_t*>(buffer);
    int32_t done = 0;
    while (done < count) {
        DWORD got = 0;
        if (!ReadFile(m_Handle, out + done, static_cast<DWORD>(count - done), &got, nullptr)) return false;
        if (got == 0) {
            VoPrintWarning("VOFS: %s ended after %d of %d bytes.", m_Path, done, count);
            return false;
        }
        done += static_cast<int32_t>(got);
    }
    return true;
}

int32_t VoStdFile::ExecRead() {
    // A size of 0 or less reads nothing and still succeeds.
    if (m_Current.size > 0 && !ReadFully(m_Current.buffer, m_Current.size)) return Fail(VOFS_ERROR_READ);
    VoPrintInfo("VOFS: Read %d byte on %s.", m_Current.size, m_Path);
    return 1;
}

int32_t VoStdFile::ExecWrite() {
    // Writes go where the request says; a write from the start replaces the whole file.
    if (SetFilePointer(m_Handle, m_Current.offset, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER ||
        (m_Current.offset == 0 && !SetEndOfFile(m_Handle))) {
        return Fail(VOFS_ERROR_WRITE);
    }
    const auto* in = static_cast<const uint8_t*>(m_Current.buffer);
    int32_t done = 0;
    while (done < m_Current.size) {
        DWORD put = 0;
        if (!WriteFile(m_Handle, in + done, static_cast<DWORD>(m_Current.size - done), &put, nullptr) || put == 0) {
            return Fail(VOFS_ERROR_WRITE);
        }
        done += static_cast<int32_t>(put);
    }
    // The write may have changed the length, so the next request that needs the size must ask for
    // it again.
    m_FileSize = -1;
    m_ByteSize = -1;
    VoPrintInfo("VOFS: Wrote %d byte on %s.", m_Current.size, m_Path);
    return 1;
}

// Moves at most one chunk into the ring per call. It returns 0 even after the last chunk; the
// following call finds nothing remaining and returns 1.
int32_t VoStdFile::ExecReadBuffered() {
    auto* record = static_cast<VoFileStreamRecord*>(m_Current.buffer);
    if (record->remaining <= 0) return 1;
    uint32_t space = record->ring->GetFreeSpace();
    // A full ring is not an error: the reader has to drain it before the next call can go on.
    if (space == 0) return 0;
    // With a chunk size of 4096, 1000 bytes free and 10000 remaining, 1000 bytes are read. The
    // free space is capped at INT32_MAX before the cast so that it cannot turn negative.
    int32_t count = std::min({record->chunkSize, static_cast<int32_t>(std::min<uint32_t>(space, INT32_MAX)),
                              record->remaining});
    if (!ReadFully(record->Data(), count)) return Fail(VOFS_ERROR_READ);
    record->remaining -= count;
    record->chunkLength = count;
    record->ring->Write(record->Data(), static_cast<uint32_t>(count));
    return 0;
}
