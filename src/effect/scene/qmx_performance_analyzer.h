// The effect runtime's performance analyser: per-node update and draw times in microseconds,
// gathered in a buffer its user supplies and written to numbered "palog" files (an array of
// 40-byte little-endian records), with one "pafn" file per effect tree holding the tree's name so
// that the records can name trees by number. Until Start it records nothing and every report
// returns at once.
#pragma once

#include <cstdint>

#include "effect/core/qm_string.h"

class QmxQuimbel;

inline constexpr uint32_t QMX_TAG_PERFORMANCE_ANALYZER = VoMakeTag("PART");

// Start refuses buffers of this many bytes or fewer.
inline constexpr uint32_t QMX_PERF_MIN_BUFFER = 0x3FFFF;

// One record of a log file.
struct QmxPerfRecord {
    uint32_t zero0;
    int32_t kind;  // 0 node time, 1 marker
    int32_t flag;  // 1: the finish pass's per-frame summary of a node
    int32_t treeOrA;
    int32_t anchorOrB;
    int32_t typeOrZero;
    int32_t frame;
    int32_t updateOrC;
    int32_t drawOrD;
    int32_t zero36;
};
static_assert(sizeof(QmxPerfRecord) == 40);

inline constexpr int32_t QMX_PERF_KIND_NODE = 0;
inline constexpr int32_t QMX_PERF_KIND_MARKER = 1;

class QmxPerformanceAnalyzer : public QmxBase {
public:
    QmxPerformanceAnalyzer();
    // Writes the pending records.
    ~QmxPerformanceAnalyzer() override;
    QmxPerformanceAnalyzer(const QmxPerformanceAnalyzer&) = delete;
    QmxPerformanceAnalyzer& operator=(const QmxPerformanceAnalyzer&) = delete;

    // Starts recording into buffer (size bytes, kept by the caller until Stop). Nothing happens
    // without a directory or buffer, or for a size of QMX_PERF_MIN_BUFFER or less.
    void Start(const char* directory, void* buffer, uint32_t size);
    // Writes the pending records and stops recording.
    void Stop();
    void Reset() { Stop(); }
    void NextFrame();

    // Returns the new record count, or 0 when nothing was recorded or the buffer was written.
    int32_t AddNodeTime(QmxQuimbel* node, int32_t updateMicroseconds, int32_t drawMicroseconds, int32_t flag);
    void AddMarker(int32_t a, int32_t b, int32_t c, int32_t d, int32_t flag);
    // Writes the buffered records to the next numbered log file; a file that cannot be created
    // loses them.
    void WriteLog();

    bool IsActive() const { return m_Active != 0; }
    const char* GetDirectory() const { return m_Directory.CStr(); }
    int32_t GetFrame() const { return m_Frame; }
    int32_t GetCapacity() const { return m_Capacity; }
    int32_t GetCount() const { return m_Count; }
    int32_t GetLogCounter() const { return m_LogCounter; }
    int32_t GetNextTreeNumber() const { return m_NextTree; }
    // The full name of a numbered file in the directory ("palog" or "pafn").
    QmString MakeFileName(const char* stem, int32_t number) const;

private:
    bool Append(const QmxPerfRecord& record);
    int32_t TreeNumberOf(QmxQuimbel* node);
    void WriteFile(const char* stem, int32_t number, const void* data, uint32_t size) const;

    QmString m_Directory;
    int32_t m_CurrentTree = -1;
    int32_t m_NextTree = 0;
    int32_t m_Active = 0;
    int32_t m_Frame = 0;
    uint8_t* m_Buffer = nullptr;
    int32_t m_Capacity = 0;
    int32_t m_Count = 0;
    int32_t m_LogCounter = 0;
};

// The one analyser the node passes and the draw manager report to; null when none was made.
void QmxSetPerformanceAnalyzer(QmxPerformanceAnalyzer* analyzer);
QmxPerformanceAnalyzer* QmxGetPerformanceAnalyzer();
// The analyser when it exists and records; the reporters measure times only then.
QmxPerformanceAnalyzer* QmxGetActivePerformanceAnalyzer();

// Start-up makes the global analyser (never started); false when the heap has no room.
bool QmxPerformanceAnalyzer_CreateGlobal();
// Stops and deletes the global analyser; nothing without one.
void QmxPerformanceAnalyzer_DestroyGlobal();
