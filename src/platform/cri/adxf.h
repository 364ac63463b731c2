// The kit's sector-based file functions: files by name, AFS partitions and their entries.
// Positions and counts are in 2048-byte sectors; the byte size of a file is exact, and the bytes
// of its last sector past that size read as zeros.
#pragma once

#include <cstdint>

struct AdxfFile;
using ADXF = AdxfFile*;

inline constexpr int32_t ADXF_SCT_SIZE = 2048;
inline constexpr int32_t ADXF_PART_MAX = 256;

// File status.
inline constexpr int32_t ADXF_STAT_STOP = 1;
inline constexpr int32_t ADXF_STAT_READING = 2;
inline constexpr int32_t ADXF_STAT_READEND = 3;
inline constexpr int32_t ADXF_STAT_ERROR = 4;

// Partition status: none requested, loading, loaded, failed.
inline constexpr int32_t ADXF_PT_STAT_NONE = 1;
inline constexpr int32_t ADXF_PT_STAT_LOADING = 2;
inline constexpr int32_t ADXF_PT_STAT_LOADED = 3;
inline constexpr int32_t ADXF_PT_STAT_ERROR = 4;

inline constexpr int32_t ADXF_SEEK_SET = 0;
inline constexpr int32_t ADXF_SEEK_CUR = 1;
inline constexpr int32_t ADXF_SEEK_END = 2;

// Starts loading the partition table of an AFS archive; the status is polled. The information
// buffer is the caller's and is not written: the table lives in the kit's own memory. 1 when
// started, 0 for a bad id or path (the partition is then marked failed).
int32_t ADXF_LoadPartitionNw(int32_t partitionId, const char* path, void* directory, void* information);
int32_t ADXF_GetPtStat(int32_t partitionId);
// Entries of a loaded partition, else -1.
int32_t ADXF_GetPtNumFiles(int32_t partitionId);

// Opens a host file by path (backslashes and letter case are resolved) or entry N of a loaded
// partition. The waiting forms return a ready handle; the others become ready at a later server
// step. Null on failure, after a kit error message.
ADXF ADXF_Open(const char* path, int32_t partition);
ADXF ADXF_OpenNw(const char* path, int32_t partition);
ADXF ADXF_OpenAfs(int32_t partitionId, int32_t entry);
ADXF ADXF_OpenAfsNw(int32_t partitionId, int32_t entry);
// Nonzero once an open finished (also when it failed: the status then reads ADXF_STAT_ERROR).
int32_t ADXF_IsReady(ADXF handle);
// A handle the kit does not know reads as ADXF_STAT_ERROR.
int32_t ADXF_GetStat(ADXF handle);
// Negative for an unknown handle or one not ready.
int32_t ADXF_GetFsizeSct(ADXF handle);
int64_t ADXF_GetFsizeByte64(ADXF handle);
// Moves the sector position, clamped to the file; returns it, negative on failure.
int32_t ADXF_Seek(ADXF handle, int32_t sector, int32_t origin);
int32_t ADXF_Tell(ADXF handle);
// Queues a read of up to count sectors into the buffer (which must hold count whole sectors);
// the next server step carries it out. Returns count, negative when refused.
int32_t ADXF_ReadNw(ADXF handle, int32_t count, void* buffer);
// Sectors the last finished read delivered.
int32_t ADXF_GetNumReadSct(ADXF handle);
// Drops a pending read; the status returns to ADXF_STAT_STOP.
void ADXF_Stop(ADXF handle);
void ADXF_Close(ADXF handle);
