// The kit's file functions over host files. Every handle owns a descriptor; an AFS entry is a
// window [offset, offset + size) of its archive.
#include "platform/cri/adxf.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <cerrno>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/cri/adxf_internal.h"
#include "platform/cri/afs_format.h"
#include "platform/cri/cri_kit.h"
#include "platform/win32/host_path.h"

// State of one open handle. base and byteSize are in bytes, position in sectors. A plain file
// keeps base 0 and a size of -1 until its host file is opened; an archive entry has both set
// beforehand. openPending and readPending mark work queued for cri::ServerStep.
struct AdxfFile {
    int fd = -1;
    uint64_t base = 0;
    int64_t byteSize = -1;
    int32_t position = 0;  // sectors
    int32_t status = ADXF_STAT_STOP;
    bool ready = false;
    bool openPending = false;
    std::string path;
    void* readBuffer = nullptr;
    int32_t readCount = 0;
    bool readPending = false;
    int32_t lastRead = 0;
};

namespace {

// The entries can be used only while the status is ADXF_PT_STAT_LOADED; a file number is an index
// into them.
struct Partition {
    int32_t status = ADXF_PT_STAT_NONE;
    std::string path;
    std::vector<cri::AfsEntry> entries;
};

std::array<Partition, ADXF_PART_MAX>& Partitions() {
    static std::array<Partition, ADXF_PART_MAX> partitions;
    return partitions;
}

// The partitions whose load waits for the server: its step, every frame, looks at these bits and
// not at every partition's record.
std::bitset<ADXF_PART_MAX>& PendingPartitions() {
    static std::bitset<ADXF_PART_MAX> pending;
    return pending;
}

// The registry of live handles. It owns the records: ADXF_Close and cri::ShutdownFiles delete them
// when they leave it.
std::unordered_set<AdxfFile*>& Handles() {
    static std::unordered_set<AdxfFile*> handles;
    return handles;
}

// Checks the address against the registry before anything dereferences it, so a null or
// unregistered handle gives null.
AdxfFile* Find(ADXF handle) {
    return handle != nullptr && Handles().count(handle) != 0 ? handle : nullptr;
}

// Rounds up, so one byte past a sector boundary counts as a further sector and an empty file has
// none.
int32_t SectorCount(const AdxfFile* file) {
    return static_cast<int32_t>((file->byteSize + ADXF_SCT_SIZE - 1) / ADXF_SCT_SIZE);
}

// All or nothing: short reads are continued, interrupted ones retried, and an end of file before
// `count` bytes is a failure, after which the buffer may be partly written. pread takes its own
// offset, so the descriptor's file position plays no part.
bool ReadAt(int fd, void* buffer, size_t count, uint64_t offset) {
    auto* out = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    while (done < count) {
        ssize_t got = ::pread(fd, out + done, count - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        done += static_cast<size_t>(got);
    }
    return true;
}

int OpenHost(const std::string& path, int64_t* size) {
    std::string host = win32::ResolveHostPath(path);
    int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat info {};
    // Opening a directory read-only can succeed, so the type is checked as well. The size is set
    // only on success.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    *size = info.st_size;
    return fd;
}

// Opens the host side of a handle: a named file, or the archive of an AFS entry (base and size
// set already).
bool OpenHostSide(AdxfFile* file) {
    int64_t size = 0;
    file->fd = OpenHost(file->path, &size);
    if (file->fd < 0) {
        cri::ReportError("ADXF: can't open file (%s).", file->path.c_str());
        return false;
    }
    // For an archive entry the size found is that of the whole archive and must not replace the
    // entry's own.
    if (file->byteSize < 0) file->byteSize = size;
    return true;
}

bool FileSystemUp(const char* what) {
    if (cri::GetKitState().fileSystemUp) return true;
    cri::ReportError("ADXF: %s before the file system was set up.", what);
    return false;
}

// Takes over the record. A waiting open that fails deletes it and gives null; a queued open always
// gives a handle, and a failure shows later as ADXF_STAT_ERROR.
ADXF NewHandle(AdxfFile* file, bool wait) {
    if (wait) {
        if (!OpenHostSide(file)) {
            delete file;
            return nullptr;
        }
        file->ready = true;
    } else {
        file->openPending = true;
    }
    Handles().insert(file);
    return file;
}

ADXF OpenEntry(int32_t partitionId, int32_t entry, bool wait) {
    if (!FileSystemUp("open")) return nullptr;
    if (partitionId < 0 || partitionId >= ADXF_PART_MAX || Partitions()[partitionId].status != ADXF_PT_STAT_LOADED) {
        cri::ReportError("ADXF: partition %d is not loaded.", partitionId);
        return nullptr;
    }
    const Partition& partition = Partitions()[partitionId];
    if (entry < 0 || entry >= static_cast<int32_t>(partition.entries.size())) {
        cri::ReportError("ADXF: partition %d has no file %d.", partitionId, entry);
        return nullptr;
    }
    auto* file = new AdxfFile;
    // Path, offset and size are copied, so the handle no longer depends on the partition, which
    // may be reloaded or cleared while the handle is open.
    file->path = partition.path;
    file->base = partition.entries[entry].offset;
    file->byteSize = partition.entries[entry].size;
    return NewHandle(file, wait);
}

ADXF OpenPath(const char* path, bool wait) {
    if (!FileSystemUp("open")) return nullptr;
    if (path == nullptr || path[0] == '\0') {
        cri::ReportError("ADXF: no file name.");
        return nullptr;
    }
    auto* file = new AdxfFile;
    file->path = path;
    return NewHandle(file, wait);
}

void LoadPartition(int32_t id, Partition* partition) {
    // Cleared before the attempt, so a load that fails is not repeated at every server step.
    PendingPartitions().reset(static_cast<size_t>(id));
    partition->entries.clear();
    std::string error;
    int64_t size = 0;
    int fd = OpenHost(partition->path, &size);
    if (fd < 0) {
        error = "can't open the archive";
    } else {
        cri::AfsDirectory directory;
        const auto read = [fd](uint64_t offset, uint8_t* out, size_t bytes) { return ReadAt(fd, out, bytes, offset); };
        if (cri::ReadAfsDirectory(read, static_cast<uint64_t>(size), &directory, &error))
            partition->entries = std::move(directory.entries);
        ::close(fd);
    }
    // The error text doubles as the result: an empty one means the directory was read.
    if (!error.empty()) {
        partition->entries.clear();
        partition->status = ADXF_PT_STAT_ERROR;
        cri::ReportError("ADXF: can't load partition %d (%s): %s.", id, partition->path.c_str(), error.c_str());
        return;
    }
    partition->status = ADXF_PT_STAT_LOADED;
}

// Performs the queued read at the position the handle has now, not the one it had when the read
// was requested. With 2.5 sectors of data, position 1 and a request for 5, two sectors are left:
// 1.5 sectors of bytes are read, the last half is zeroed and the position becomes 3.
void CarryOutRead(AdxfFile* file) {
    file->readPending = false;
    int32_t available = std::max(0, SectorCount(file) - file->position);
    int32_t sectors = std::min(file->readCount, available);
    int64_t start = static_cast<int64_t>(file->position) * ADXF_SCT_SIZE;
    size_t bytes = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(sectors) * ADXF_SCT_SIZE, file->byteSize - start));
    auto* out = static_cast<uint8_t*>(file->readBuffer);
    if (bytes > 0 && !ReadAt(file->fd, out, bytes, file->base + static_cast<uint64_t>(start))) {
        cri::ReportError("ADXF: read error on %s.", file->path.c_str());
        // The position stays put and lastRead stays 0, so a failed read does not advance the
        // handle.
        file->status = ADXF_STAT_ERROR;
        return;
    }
    // The buffer is filled in whole sectors, so the part of the last one beyond the data is zeroed
    // rather than left with old contents.
    std::memset(out + bytes, 0, static_cast<size_t>(sectors) * ADXF_SCT_SIZE - bytes);
    file->position += sectors;
    file->lastRead = sectors;
    file->status = ADXF_STAT_READEND;
}

}  // namespace

namespace cri {

// Carries out the work queued by the functions ending in Nw, blocking while it does so, and
// returns how many pieces it finished, failures included. Nothing queued moves on unless this is
// called.
int32_t ServerStep() {
    int32_t completed = 0;
    std::bitset<ADXF_PART_MAX>& pending = PendingPartitions();
    // LoadPartition clears its own bit, so the scan ends once the last waiting partition is done.
    for (int32_t id = 0; pending.any() && id < ADXF_PART_MAX; ++id) {
        if (pending.test(static_cast<size_t>(id))) {
            LoadPartition(id, &Partitions()[id]);
            ++completed;
        }
    }
    for (AdxfFile* file : Handles()) {
        if (file->openPending) {
            file->openPending = false;
            // Set even when the open fails, so a caller waiting on ADXF_IsReady comes to an end;
            // it has to check ADXF_GetStat too.
            file->ready = true;
            if (!OpenHostSide(file)) file->status = ADXF_STAT_ERROR;
            ++completed;
        } else if (file->readPending) {
            CarryOutRead(file);
            ++completed;
        }
    }
    return completed;
}

// Drops queued work along with the handles and puts every partition back to ADXF_PT_STAT_NONE.
// Handles still held by callers are then unknown to Find.
void ShutdownFiles() {
    for (AdxfFile* file : Handles()) {
        if (file->fd >= 0) ::close(file->fd);
        delete file;
    }
    Handles().clear();
    for (Partition& partition : Partitions()) partition = Partition{};
    PendingPartitions().reset();
}

int32_t OpenHandleCount() {
    return static_cast<int32_t>(Handles().size());
}

}  // namespace cri

// Only queues the load: 1 means accepted, and the outcome shows in ADXF_GetPtStat after a server
// step. The old entries go at once, so the partition cannot be opened from in between. Asking
// again before the step just replaces the path.
int32_t ADXF_LoadPartitionNw(int32_t partitionId, const char* path, void*, void*) {
    if (partitionId < 0 || partitionId >= ADXF_PART_MAX) {
        cri::ReportError("ADXF: partition id %d is out of range.", partitionId);
        return 0;
    }
    Partition& partition = Partitions()[partitionId];
    partition.entries.clear();
    if (!FileSystemUp("partition load") || path == nullptr || path[0] == '\0') {
        // Withdraws an earlier request still waiting; otherwise the next server step would carry
        // it out and overwrite the error status.
        PendingPartitions().reset(static_cast<size_t>(partitionId));
        partition.status = ADXF_PT_STAT_ERROR;
        return 0;
    }
    partition.path = path;
    PendingPartitions().set(static_cast<size_t>(partitionId));
    partition.status = ADXF_PT_STAT_LOADING;
    return 1;
}

int32_t ADXF_GetPtStat(int32_t partitionId) {
    if (partitionId < 0 || partitionId >= ADXF_PART_MAX) return ADXF_PT_STAT_ERROR;
    return Partitions()[partitionId].status;
}

// Gives -1 while the load is waiting or has failed, which keeps that apart from a loaded partition
// with no files.
int32_t ADXF_GetPtNumFiles(int32_t partitionId) {
    if (ADXF_GetPtStat(partitionId) != ADXF_PT_STAT_LOADED) return -1;
    return static_cast<int32_t>(Partitions()[partitionId].entries.size());
}

ADXF ADXF_Open(const char* path, int32_t) {
    return OpenPath(path, true);
}

// Returns before the host file is touched, so a missing file still yields a handle and is reported
// by the server step.
ADXF ADXF_OpenNw(const char* path, int32_t) {
    return OpenPath(path, false);
}

ADXF ADXF_OpenAfs(int32_t partitionId, int32_t entry) {
    return OpenEntry(partitionId, entry, true);
}

ADXF ADXF_OpenAfsNw(int32_t partitionId, int32_t entry) {
    return OpenEntry(partitionId, entry, false);
}

int32_t ADXF_IsReady(ADXF handle) {
    AdxfFile* file = Find(handle);
    return file != nullptr && file->ready ? 1 : 0;
}

// An unknown handle reads as an error, so a polling loop does not wait on it.
int32_t ADXF_GetStat(ADXF handle) {
    AdxfFile* file = Find(handle);
    return file == nullptr ? ADXF_STAT_ERROR : file->status;
}

// Gives -1 until the host file is open, even for an archive entry, whose size is known earlier.
int32_t ADXF_GetFsizeSct(ADXF handle) {
    AdxfFile* file = Find(handle);
    if (file == nullptr || file->fd < 0) return -1;
    return SectorCount(file);
}

int64_t ADXF_GetFsizeByte64(ADXF handle) {
    AdxfFile* file = Find(handle);
    if (file == nullptr || file->fd < 0) return -1;
    return file->byteSize;
}

// An origin other than current or end counts from the start. The target is clamped to the file:
// from sector 8 of 10, moving 5 on gives 10. The sum is made in 64 bits so that a large offset
// cannot wrap before the clamp. Seeking while a read is queued changes where that read starts.
int32_t ADXF_Seek(ADXF handle, int32_t sector, int32_t origin) {
    AdxfFile* file = Find(handle);
    if (file == nullptr || file->fd < 0) return -1;
    int64_t base = origin == ADXF_SEEK_CUR ? file->position : origin == ADXF_SEEK_END ? SectorCount(file) : 0;
    int64_t target = std::clamp<int64_t>(base + sector, 0, SectorCount(file));
    file->position = static_cast<int32_t>(target);
    return file->position;
}

int32_t ADXF_Tell(ADXF handle) {
    AdxfFile* file = Find(handle);
    return file == nullptr ? -1 : file->position;
}

// Queues one read; another is refused until it is done or stopped. The buffer must stay valid
// until then, with room for `count` whole sectors. The return value is the request, not the
// result: ADXF_GetNumReadSct tells how many sectors arrived, which is fewer near the end of the
// file.
int32_t ADXF_ReadNw(ADXF handle, int32_t count, void* buffer) {
    AdxfFile* file = Find(handle);
    if (file == nullptr || file->fd < 0 || buffer == nullptr || count < 0 || file->readPending) {
        cri::ReportError("ADXF: read refused.");
        return -1;
    }
    file->readBuffer = buffer;
    file->readCount = count;
    file->readPending = true;
    // Keeps the previous read's count from being taken for this one's while it waits.
    file->lastRead = 0;
    file->status = ADXF_STAT_READING;
    return count;
}

int32_t ADXF_GetNumReadSct(ADXF handle) {
    AdxfFile* file = Find(handle);
    return file == nullptr ? 0 : file->lastRead;
}

// Withdraws a read not yet carried out, leaving buffer and position alone. A finished or failed
// status is kept, and a queued open still goes ahead.
void ADXF_Stop(ADXF handle) {
    AdxfFile* file = Find(handle);
    if (file == nullptr) return;
    file->readPending = false;
    if (file->status == ADXF_STAT_READING) file->status = ADXF_STAT_STOP;
}

// Queued work goes with the record, so a waiting read will not write to its buffer afterwards. An
// unknown handle is ignored.
void ADXF_Close(ADXF handle) {
    AdxfFile* file = Find(handle);
    if (file == nullptr) return;
    if (file->fd >= 0) ::close(file->fd);
    Handles().erase(file);
    delete file;
}
