/*
 * Serves a movie's bytes by absolute position from a host file, an AFS entry or a caller's memory
 * block. An opener settles the size before it builds the source, because Read clips its requests
 * against that size. Callers pass the position with every Read: the file source seeks each time,
 * while the AFS source turns the position into a sector and keeps the last run of sectors it read.
 * The file and AFS sources own their handles and close them on destruction; the memory source only
 * borrows its block, which must outlive it.
 */
#include "platform/cri_movie/movie_source.h"

#include <cstdio>
#include <cstring>

#include "platform/cri/adxf.h"
#include "platform/cri/cri_kit.h"
#include "platform/win32/host_path.h"

namespace crimovie {

namespace {

class FileMovieSource final : public MovieSource {
public:
    FileMovieSource(std::FILE* file, int64_t size) : m_File(file), m_Size(size) {}
    ~FileMovieSource() override { std::fclose(m_File); }
    int64_t Size() const override { return m_Size; }
    int64_t Read(int64_t pos, uint8_t* dest, int64_t n) override {
        // The range test comes first so that the remainder below is positive. With a size of 1000,
        // a read of 200 at 900 is cut to 100, and one at 1000 gives 0.
        if (pos < 0 || pos >= m_Size || n <= 0) return 0;
        if (n > m_Size - pos) n = m_Size - pos;
        if (std::fseek(m_File, long(pos), SEEK_SET) != 0) return -1;
        const size_t got = std::fread(dest, 1, size_t(n), m_File);
        // A short read returns what arrived; only an empty read with the stream's error flag set
        // counts as a failure.
        return got == 0 && std::ferror(m_File) ? -1 : int64_t(got);
    }

private:
    std::FILE* m_File;
    int64_t m_Size;
};

// Reads go through a cache of whole sectors; each fill waits on the kit's server, bounded so a
// stalled kit fails the read instead of hanging.
class AfsMovieSource final : public MovieSource {
public:
    static constexpr int32_t kSectors = 16;
    static constexpr int kMaxServerSteps = 10000;

    AfsMovieSource(ADXF handle, int64_t size) : m_Handle(handle), m_Size(size), m_Cache(kSectors * ADXF_SCT_SIZE) {}
    ~AfsMovieSource() override { ADXF_Close(m_Handle); }
    int64_t Size() const override { return m_Size; }
    int64_t Read(int64_t pos, uint8_t* dest, int64_t n) override {
        int64_t done = 0;
        // One request can span several fills: the part still cached is copied first, then the loop
        // refills at the next position.
        while (done < n && pos + done < m_Size) {
            const int64_t at = pos + done;
            // The window starts with zero bytes, so the first read misses and fills it.
            if (at < m_CacheStart || at >= m_CacheStart + m_CacheBytes) {
                // A failure after some bytes returns those bytes; a failure before the first
                // returns -1.
                if (!Fill(int32_t(at / ADXF_SCT_SIZE))) return done > 0 ? done : -1;
            }
            int64_t take = m_CacheStart + m_CacheBytes - at;
            if (take > n - done) take = n - done;
            // The entry's last sector is read whole, so the cache can hold bytes past the entry's
            // end; this limit keeps them out of the result.
            if (take > m_Size - at) take = m_Size - at;
            std::memcpy(dest + done, m_Cache.data() + (at - m_CacheStart), size_t(take));
            done += take;
        }
        return done;
    }

private:
    bool Fill(int32_t sector) {
        if (ADXF_Seek(m_Handle, sector, ADXF_SEEK_SET) != sector) return false;
        if (ADXF_ReadNw(m_Handle, kSectors, m_Cache.data()) < 0) return false;
        // The read was only started above: it moves on as the server is stepped, and the status is
        // looked at before each step.
        for (int i = 0; i < kMaxServerSteps; ++i) {
            const int32_t stat = ADXF_GetStat(m_Handle);
            if (stat == ADXF_STAT_READEND) break;
            if (stat == ADXF_STAT_ERROR) return false;
            ADXM_ExecServer();
        }
        // The loop also ends when its steps run out, and the last step may have finished the read,
        // so the status is asked once more. The transfer is stopped before failing because it
        // writes into this object's cache.
        if (ADXF_GetStat(m_Handle) != ADXF_STAT_READEND) {
            ADXF_Stop(m_Handle);
            cri::ReportError("MWSFD: AFS read did not finish.");
            return false;
        }
        const int32_t got = ADXF_GetNumReadSct(m_Handle);
        // A fill of zero sectors must fail, since Read could make no progress with an empty
        // window.
        if (got <= 0) return false;
        m_CacheStart = int64_t(sector) * ADXF_SCT_SIZE;
        m_CacheBytes = int64_t(got) * ADXF_SCT_SIZE;
        return true;
    }

    ADXF m_Handle;
    int64_t m_Size;
    std::vector<uint8_t> m_Cache;
    int64_t m_CacheStart = 0;
    int64_t m_CacheBytes = 0;
};

class MemoryMovieSource final : public MovieSource {
public:
    MemoryMovieSource(const uint8_t* data, int64_t size) : m_Data(data), m_Size(size) {}
    int64_t Size() const override { return m_Size; }
    int64_t Read(int64_t pos, uint8_t* dest, int64_t n) override {
        if (pos < 0 || pos >= m_Size || n <= 0) return 0;
        if (n > m_Size - pos) n = m_Size - pos;
        std::memcpy(dest, m_Data + pos, size_t(n));
        return n;
    }

private:
    const uint8_t* m_Data;
    int64_t m_Size;
};

}  // namespace

std::unique_ptr<MovieSource> OpenFileSource(const char* path) {
    if (path == nullptr) return nullptr;
    const std::string host = win32::ResolveHostPath(path);
    std::FILE* file = std::fopen(host.c_str(), "rb");
    if (file == nullptr) {
        cri::ReportError("MWSFD: can't open file '%s'.", path);
        return nullptr;
    }
    // The size stays -1 when the seek fails, so one test covers both failures. An empty file
    // passes with size 0.
    int64_t size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
    if (size < 0) {
        std::fclose(file);
        cri::ReportError("MWSFD: can't size file '%s'.", path);
        return nullptr;
    }
    return std::make_unique<FileMovieSource>(file, size);
}

std::unique_ptr<MovieSource> OpenAfsSource(int32_t partitionId, int32_t fileNumber) {
    ADXF handle = ADXF_OpenAfs(partitionId, fileNumber);
    if (handle == nullptr) {
        cri::ReportError("MWSFD: can't open AFS entry %d of partition %d.", fileNumber, partitionId);
        return nullptr;
    }
    const int64_t size = ADXF_GetFsizeByte64(handle);
    if (size <= 0) {
        // No source owns the handle yet, so it is closed here.
        ADXF_Close(handle);
        cri::ReportError("MWSFD: AFS entry %d of partition %d is empty.", fileNumber, partitionId);
        return nullptr;
    }
    return std::make_unique<AfsMovieSource>(handle, size);
}

std::unique_ptr<MovieSource> OpenMemorySource(const void* data, int64_t size) {
    if (data == nullptr || size <= 0) {
        cri::ReportError("MWSFD: no movie data in memory.");
        return nullptr;
    }
    return std::make_unique<MemoryMovieSource>(static_cast<const uint8_t*>(data), size);
}

}  // namespace crimovie
