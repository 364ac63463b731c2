#include "ui2d/file/ui2d_file.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "framework/base/vo_debug.h"
#include "game/memory_category.h"
#include "platform/cri/cri_kit.h"
#include "platform/win32/host_path.h"
#include "ui2d/file/file_manager.h"
#include "util/trace/util_trace.h"

namespace {

char* CopyName(const char* text) {
    if (text == nullptr) return nullptr;
    const size_t length = std::strlen(text);
    char* copy = static_cast<char*>(std::malloc(length + 1));
    std::memcpy(copy, text, length + 1);
    return copy;
}

// Size of the open stream, rewound; -1 when it cannot be told.
int64_t StreamSize(std::FILE* stream) {
    if (std::fseek(stream, 0, SEEK_END) != 0) return -1;
    const long end = std::ftell(stream);
    std::rewind(stream);
    return end;
}

}  // namespace

File::File() = default;

File::~File() {
    if (!IsIdle()) Release();
    FreeNames();
    FileManager_Remove(this);
}

bool File_PlainFileExists(const char* path) {
    std::error_code error;
    return path != nullptr && std::filesystem::is_regular_file(win32::ResolveHostPath(path), error);
}

bool File::RequestLoad(const char* archivePath, const char* name, uint32_t memoryCategory,
                       bool keepWholeArchive) {
    if (name == nullptr || IsBusy()) return false;
    // A loaded or failed request asked again gives up what it held first.
    Close();
    FreeBuffer();
    FreeNames();
    m_Name = CopyName(name);
    if (archivePath != nullptr) {
        m_ArchivePath = CopyName(archivePath);
        m_State = kFileWaitArchive;
    } else {
        m_OpenPath = CopyName(name);
        m_State = kFileWaitOpen;
    }
    m_MemoryCategory = memoryCategory;
    m_Priority = 2;
    m_Mode = kFileModeLoad;
    m_Failures = 0;
    FileManager* manager = FileManager_Get();
    manager->keepWholeArchiveRequested = keepWholeArchive;
    m_Size = 0;
    FileManager_Enqueue(this);
    return true;
}

bool File::RequestPlainLoad(const char* path, uint32_t memoryCategory) {
    return RequestLoad(nullptr, path, memoryCategory, true);
}

bool File::RequestSave(const char* path, void* data, uint32_t size) {
    if (path == nullptr || data == nullptr || IsBusy()) return false;
    Close();
    FreeBuffer();
    FreeNames();
    m_Name = CopyName(path);
    m_Size = size;
    m_Data = static_cast<uint8_t*>(data);
    m_Priority = 2;
    m_Mode = kFileModeSave;
    m_State = kFileWaitOpen;
    m_Failures = 0;
    FileManager_Enqueue(this);
    return true;
}

void File::wait() {
    if (!FileManager_Get()->useWait) prj::UtilTrace("File::wait(): use_wait is false.\n");
    while (IsBusy()) FileManager_Schedule();
}

uint8_t* File::GetData() const {
    return m_State == kFileLoaded ? m_Data : nullptr;
}

uint32_t File::GetLoadedSize() const {
    return m_State == kFileLoaded ? m_Size : 0;
}

// A failed request (state 10) is done too: nothing more happens to it until it is released.
bool File::IsBusy() const {
    return m_State != kFileNone && m_State != kFileLoaded && m_State != kFileIdle && m_State != kFileFailed;
}

bool File::IsIdle() const {
    return m_State == kFileIdle || m_State == kFileNone;
}

void File::Release() {
    Close();
    FreeBuffer();
    FreeNames();
    m_State = kFileIdle;
    FileManager_PurgeAndSort();
}

void File::Cancel() {
    if (m_Mode == kFileModeLoad && m_OnCancelled != nullptr) m_OnCancelled(m_UserValue[1], m_Data);
    Release();
}

void File::SetDevice(uint32_t device) {
    m_Device = device == 2 ? 0 : device;
}

void File::SetCallback(int32_t slot, Callback callback, uint32_t userValue) {
    if (slot == 0) {
        m_OnLoaded = callback;
        m_UserValue[0] = userValue;
    } else if (slot == 1) {
        m_OnCancelled = callback;
        m_UserValue[1] = userValue;
    }
}

bool File::IsArchiveFile() const {
    const FileManager* manager = FileManager_Current();
    return manager != nullptr && this == &manager->archiveFile;
}

void File::CountFailure(const char* what) {
    if (++m_Failures < kFileRetryLimit) return;
    VoPrintError("File: %s failed %u times, giving up (%s)\n", what, m_Failures,
                 m_Name != nullptr ? m_Name : "");
    Close();
    if (m_Mode == kFileModeLoad) FreeBuffer();
    m_State = kFileFailed;
}

void File::FreeBuffer() {
    if (m_Mode == kFileModeLoad && m_Data != nullptr) {
        if (m_MemoryCategory == kFileGeneralHeap) {
            std::free(m_Data);
        } else {
            MemCat_Free(static_cast<int32_t>(m_MemoryCategory), m_Data);
        }
    }
    m_Data = nullptr;
}

void File::FreeNames() {
    std::free(m_ArchivePath);
    std::free(m_Name);
    std::free(m_OpenPath);
    m_ArchivePath = m_Name = m_OpenPath = nullptr;
}

bool File::exec_open() {
    FileManager* manager = FileManager_Get();
    if (m_Mode == kFileModeSave) {
        const std::string temp = win32::ResolveHostPath(std::string(m_Name) + ".tmp");
        m_Stream = std::fopen(temp.c_str(), "wb");
        if (m_Stream == nullptr) {
            prj::UtilTrace("File::exec_open(): can't open file(%s).\n", m_Name);
            CountFailure("open");
            return false;
        }
        return true;
    }

    const uint32_t device = m_Device != 0 ? m_Device : manager->defaultDevice;
    const bool archive = IsArchiveFile();
    // The kit reads whole sectors only; the header-only archive needs a stream it can seek for
    // its members, so it is always opened as one.
    const bool headerOnly = archive && !manager->keepWholeArchive;
    if (device == 1 && !manager->useWait && !headerOnly) {
        m_AdxfHandle = ADXF_Open(m_OpenPath, 0);
        const int64_t bytes = m_AdxfHandle != nullptr ? ADXF_GetFsizeByte64(m_AdxfHandle) : -1;
        if (bytes < 0 || bytes > UINT32_MAX) {
            prj::UtilTrace("File::exec_open(): can't open file(%s).\n", m_OpenPath);
            Close();
            CountFailure("open");
            return false;
        }
        m_Size = static_cast<uint32_t>(bytes);
        if (archive) manager->archiveSize = m_Size;
        return true;
    }

    const std::string host = win32::ResolveHostPath(m_OpenPath);
    m_Stream = std::fopen(host.c_str(), "rb");
    if (m_Stream == nullptr) {
        prj::UtilTrace("File::exec_open(): can't open file(%s).\n", m_OpenPath);
        CountFailure("open");
        return false;
    }
    const int64_t fileSize = StreamSize(m_Stream);
    if (fileSize < 0 || fileSize > UINT32_MAX) {
        VoPrintError("File: size of %s cannot be used\n", m_OpenPath);
        Close();
        CountFailure("open");
        return false;
    }
    if (!headerOnly) {
        m_Size = static_cast<uint32_t>(fileSize);
        if (archive) manager->archiveSize = m_Size;
        return true;
    }
    uint8_t words[8];
    if (std::fread(words, 4, 2, m_Stream) < 2) {
        prj::UtilTrace("File::exec_open(): can't read file(%s).\n", m_OpenPath);
        Close();
        CountFailure("open");
        return false;
    }
    const uint32_t magic = FarcReadBe32(words);
    if (magic != kFarcMagicStored && magic != kFarcMagicCompressed) {
        prj::UtilTrace("File::exec_open(): no farc file(%s).\n", m_OpenPath);
        Close();
        CountFailure("open");
        return false;
    }
    // A header said to run past the file is read as far as the file goes; the index parse then
    // refuses it.
    const uint64_t headerSize = uint64_t{FarcReadBe32(words + 4)} + 8;
    m_Size = static_cast<uint32_t>(headerSize < static_cast<uint64_t>(fileSize) ? headerSize : fileSize);
    manager->archiveSize = static_cast<uint64_t>(fileSize);
    std::rewind(m_Stream);
    return true;
}

bool File::AllocBuffer() {
    const uint64_t bytes = ((uint64_t{m_Size} >> 11) + 1) << 11;
    if (bytes > UINT32_MAX) {
        VoPrintError("File: %u bytes of %s cannot be held\n", m_Size, m_Name);
        CountFailure("allocation");
        return false;
    }
    void* block = m_MemoryCategory == kFileGeneralHeap ? std::malloc(bytes)
                                                       : MemCat_Alloc(static_cast<int32_t>(m_MemoryCategory),
                                                                      static_cast<uint32_t>(bytes), m_Name);
    if (block == nullptr) {
        CountFailure("allocation");
        return false;
    }
    m_Data = static_cast<uint8_t*>(block);
    if (m_AdxfHandle != nullptr) {
        const int32_t sectors = static_cast<int32_t>((uint64_t{m_Size} + ADXF_SCT_SIZE - 1) / ADXF_SCT_SIZE);
        ADXF_ReadNw(m_AdxfHandle, sectors, m_Data);
        ADXM_ExecServer();
    }
    return true;
}

bool File::StepTransfer() {
    if (m_Mode == kFileModeSave) {
        if (std::fwrite(m_Data, 1, m_Size, m_Stream) == m_Size) return true;
        std::rewind(m_Stream);
        CountFailure("write");
        return false;
    }
    if (m_AdxfHandle != nullptr) {
        ADXM_ExecServer();
        const int32_t status = ADXF_GetStat(m_AdxfHandle);
        if (status == ADXF_STAT_READEND) return true;
        if (status == ADXF_STAT_ERROR) CountFailure("read");
        return false;
    }
    if (std::fread(m_Data, 1, m_Size, m_Stream) == m_Size) return true;
    std::rewind(m_Stream);
    CountFailure("read");
    return false;
}

void File::Close() {
    if (m_AdxfHandle != nullptr) {
        ADXF_Close(m_AdxfHandle);
        m_AdxfHandle = nullptr;
    }
    if (m_Stream != nullptr) {
        std::fclose(m_Stream);
        m_Stream = nullptr;
        if (m_Mode == kFileModeSave && m_Name != nullptr) {
            const std::string target = win32::ResolveHostPath(m_Name);
            const std::string temp = win32::ResolveHostPath(std::string(m_Name) + ".tmp");
            std::rename(temp.c_str(), target.c_str());
        }
    }
}

bool File::exec_load() {
    for (;;) {
        switch (m_State) {
            case kFileWaitOpen:
                if (!exec_open()) return true;
                m_State = kFileAlloc;
                break;
            case kFileAlloc:
                if (!AllocBuffer()) return true;
                m_State = kFileTransfer;
                break;
            case kFileTransfer: {
                if (!StepTransfer()) return true;
                const FileManager* manager = FileManager_Current();
                if (!(IsArchiveFile() && !manager->keepWholeArchive)) Close();
                m_State = kFileAnnounce;
                break;
            }
            case kFileAnnounce:
                m_Priority = 3;
                m_State = kFileLoaded;
                if (m_OnLoaded != nullptr) m_OnLoaded(m_UserValue[0], m_Data);
                return true;
            case kFileWaitArchive:
                if (!StepWaitArchive()) return true;
                break;
            case kFileParseIndex: {
                FileManager* manager = FileManager_Get();
                if (!manager->archiveIndex.IsParsed()) {
                    File& archive = manager->archiveFile;
                    if (archive.IsBusy()) return true;
                    if (archive.GetState() != kFileLoaded) {
                        VoPrintError("File: archive %s could not be loaded for %s\n", m_ArchivePath, m_Name);
                        archive.Release();
                        manager->archiveIndex.Reset();
                        m_State = kFileFailed;
                        return true;
                    }
                    const uint64_t loaded = archive.GetLoadedSize();
                    manager->archiveIndex.Parse(archive.GetData(), loaded,
                                                manager->keepWholeArchive ? loaded : manager->archiveSize);
                }
                m_State = kFileReadMember;
                break;
            }
            case kFileReadMember:
                if (!StepReadMember()) return m_State != kFileFailed;
                break;
            default:
                return false;
        }
    }
}

bool File::StepSave() {
    bool opened = false;
    if (m_State == kFileWaitOpen) {
        if (!exec_open()) return false;
        m_State = kFileTransfer;
        opened = true;
    }
    if (m_State == kFileTransfer) {
        if (!StepTransfer()) return true;
        Close();
        m_State = kFileIdle;
    }
    return opened;
}
