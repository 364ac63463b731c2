#include "effect/scene/qmx_performance_analyzer.h"

#include <bit>
#include <cstring>

#include "effect/core/qmx_file.h"
#include "effect/scene/qmx_quimbel.h"

// The records are copied into the log buffer as they lie in memory.
static_assert(std::endian::native == std::endian::little);

namespace {

QmxPerformanceAnalyzer* g_QmxPerformanceAnalyzer = nullptr;

// Node types that are never timed (0, 1 and 4 to 7).
bool IsUntimedNodeType(uint32_t type) {
    return type == 0 || type == 1 || (type >= 4 && type <= 7);
}

}  // namespace

QmxPerformanceAnalyzer::QmxPerformanceAnalyzer() {
    m_Tag = QMX_TAG_PERFORMANCE_ANALYZER;
}

QmxPerformanceAnalyzer::~QmxPerformanceAnalyzer() {
    WriteLog();
}

void QmxPerformanceAnalyzer::Start(const char* directory, void* buffer, uint32_t size) {
    if (directory == nullptr || buffer == nullptr || size <= QMX_PERF_MIN_BUFFER) return;
    m_Directory.Assign(directory);
    m_Directory.Replace("\\", "/");
    if (m_Directory.Length() == 0 || m_Directory.GetAt(m_Directory.Length() - 1) != '/') m_Directory.Append("/");
    m_CurrentTree = 0;
    m_NextTree = 0;
    m_Active = 1;
    m_Frame = 0;
    m_Buffer = static_cast<uint8_t*>(buffer);
    m_Capacity = static_cast<int32_t>(size / sizeof(QmxPerfRecord));
    m_Count = 0;
    m_LogCounter = 0;
}

void QmxPerformanceAnalyzer::Stop() {
    WriteLog();
    m_CurrentTree = 0;
    m_NextTree = 0;
    m_Active = 0;
    m_Frame = 0;
    m_Buffer = nullptr;
    m_Capacity = 0;
    m_Count = 0;
    m_LogCounter = 0;
}

void QmxPerformanceAnalyzer::NextFrame() {
    if (m_Active != 0) ++m_Frame;
}

QmString QmxPerformanceAnalyzer::MakeFileName(const char* stem, int32_t number) const {
    QmString name;
    name.Format("%s%s%08d.%s", m_Directory.CStr(), stem, number, "bin");
    return name;
}

void QmxPerformanceAnalyzer::WriteFile(const char* stem, int32_t number, const void* data, uint32_t size) const {
    const QmString name = MakeFileName(stem, number);
    QmxFile file(name.CStr());
    if (!file.IsFailed()) file.Write(data, size);
}

void QmxPerformanceAnalyzer::WriteLog() {
    if (m_Count == 0 || m_Buffer == nullptr) return;
    const uint64_t bytes = uint64_t{static_cast<uint32_t>(m_Count)} * sizeof(QmxPerfRecord);
    WriteFile("palog", m_LogCounter, m_Buffer, static_cast<uint32_t>(bytes));
    ++m_LogCounter;
    m_Count = 0;
}

// True when the record filled the buffer and the log was written.
bool QmxPerformanceAnalyzer::Append(const QmxPerfRecord& record) {
    std::memcpy(m_Buffer + uint64_t{static_cast<uint32_t>(m_Count)} * sizeof(QmxPerfRecord), &record,
                sizeof record);
    ++m_Count;
    if (m_Count < m_Capacity) return false;
    WriteLog();
    return true;
}

int32_t QmxPerformanceAnalyzer::TreeNumberOf(QmxQuimbel* node) {
    if (node->GetTimingSlot() >= 0) return node->GetTimingSlot();
    // A node outside any tree root counts as the root of its own tree.
    QmxQuimbel* root = node->FindRootRecordNode();
    if (root == nullptr) root = node;
    if (root->GetTimingSlot() < 0) {
        const char* name = root->GetTreeName();
        if (name == nullptr) name = "";
        const uint64_t bytes = uint64_t{std::strlen(name)} + 1;
        WriteFile("pafn", m_NextTree, name, static_cast<uint32_t>(bytes));
        m_CurrentTree = m_NextTree;
        root->SetTimingSlot(m_NextTree++);
    }
    node->SetTimingSlot(root->GetTimingSlot());
    return node->GetTimingSlot();
}

int32_t QmxPerformanceAnalyzer::AddNodeTime(QmxQuimbel* node, int32_t updateMicroseconds, int32_t drawMicroseconds,
                                            int32_t flag) {
    if (m_Active == 0 || m_Buffer == nullptr || node == nullptr) return 0;
    const QmxNodeRecord* record = node->GetRecord();
    if (record == nullptr || node->GetDataControl() == nullptr) return 0;
    if (IsUntimedNodeType(node->GetType())) return 0;
    QmxPerfRecord entry{};
    entry.kind = QMX_PERF_KIND_NODE;
    entry.flag = flag;
    entry.treeOrA = TreeNumberOf(node);
    entry.anchorOrB = record->anchorArgument;
    entry.typeOrZero = static_cast<int32_t>(record->typeId);
    entry.frame = m_Frame;
    entry.updateOrC = updateMicroseconds;
    entry.drawOrD = drawMicroseconds;
    return Append(entry) ? 0 : m_Count;
}

void QmxPerformanceAnalyzer::AddMarker(int32_t a, int32_t b, int32_t c, int32_t d, int32_t flag) {
    if (m_Active == 0 || m_Buffer == nullptr) return;
    QmxPerfRecord entry{};
    entry.kind = QMX_PERF_KIND_MARKER;
    entry.flag = flag;
    entry.treeOrA = a;
    entry.anchorOrB = b;
    entry.frame = m_Frame;
    entry.updateOrC = c;
    entry.drawOrD = d;
    Append(entry);
}

void QmxSetPerformanceAnalyzer(QmxPerformanceAnalyzer* analyzer) {
    g_QmxPerformanceAnalyzer = analyzer;
}

QmxPerformanceAnalyzer* QmxGetPerformanceAnalyzer() {
    return g_QmxPerformanceAnalyzer;
}

QmxPerformanceAnalyzer* QmxGetActivePerformanceAnalyzer() {
    QmxPerformanceAnalyzer* analyzer = g_QmxPerformanceAnalyzer;
    return analyzer != nullptr && analyzer->IsActive() ? analyzer : nullptr;
}

bool QmxPerformanceAnalyzer_CreateGlobal() {
    if (g_QmxPerformanceAnalyzer != nullptr) return true;
    auto* analyzer = new QmxPerformanceAnalyzer();
    QmxSetPerformanceAnalyzer(analyzer);
    return analyzer != nullptr;
}

void QmxPerformanceAnalyzer_DestroyGlobal() {
    QmxPerformanceAnalyzer* analyzer = g_QmxPerformanceAnalyzer;
    if (analyzer == nullptr) return;
    analyzer->Stop();
    delete analyzer;
    QmxSetPerformanceAnalyzer(nullptr);
}
