#include "support/effect/logging_node.h"

#include "effect/core/qmx_buffer_heap.h"
#include "effect/core/qmx_qdt_data_control.h"

namespace testsupport {

NodeLog* LoggingNode::s_Log = nullptr;
bool LoggingNode::s_LogVariant = false;
int32_t LoggingNode::s_TinySlots = 0;

std::string NodeLog::Joined() const {
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : ", ") + line;
    return text;
}

LoggingNode::LoggingNode(QmxQuimbel* parent, QmxQdtDataControl* control, const QmxNodeRecord* record,
                         const QmxMakeParams* parameters)
    : QmxQuimbel(parent, control, record, parameters), m_Tag(record != nullptr ? record->dataId : -1) {
    Setup();
}

LoggingNode::LoggingNode(QmxQuimbel* parent, int32_t tag)
    : QmxQuimbel(parent, nullptr, nullptr, nullptr), m_Tag(tag) {
    Setup();
}

void LoggingNode::Setup() {
    auto* world = static_cast<QmxMatrix*>(qmx::BufferAllocZero(sizeof(QmxMatrix)));
    if (world != nullptr) {
        for (int i = 0; i < 4; ++i) world->m[i][i] = 1.0f;
    }
    SetWorldMatrixStorage(world);
    if (s_TinySlots > 0) m_OwnsTinyData = MakeOwnTinyData(s_TinySlots) != nullptr;
    SetStatus(GetStatus() &
              ~(QMX_ST_NO_START | QMX_ST_NO_UPDATE_POST | QMX_ST_NO_DRAW_POST | QMX_ST_NO_FINISH));
}

LoggingNode::~LoggingNode() {
    if (s_Log != nullptr) s_Log->lines.push_back("delete " + std::to_string(m_Tag));
    qmx::BufferFree(GetWorldMatrix());
    SetWorldMatrixStorage(nullptr);
    if (m_OwnsTinyData) FreeOwnTinyData();
}

QmxQuimbel* LoggingNode::Create(QmxQuimbel* parent, QmxQdtDataControl* control, const void* record,
                                const void* parameters) {
    return new LoggingNode(parent, control, static_cast<const QmxNodeRecord*>(record),
                           static_cast<const QmxMakeParams*>(parameters));
}

QmxQuimbel* CreateHashLoggingNode(QmxQuimbel* parent, QmxQdtDataControl* control, const void* record,
                                  const void* parameters) {
    return LoggingNode::Create(parent, control, record, parameters);
}

void LoggingNode::Update(QmxQuimbel*) {
    ComputeWorldMatrix();
    ApplyMomentums();
    Log("update");
    if (m_OnUpdate) m_OnUpdate(this);
}

void LoggingNode::Log(const char* hook, int32_t pass) {
    if (s_Log == nullptr) return;
    std::string line = std::string(hook) + " " + std::to_string(m_Tag);
    if (pass >= 0) line += " p" + std::to_string(pass);
    if (s_LogVariant && GetDataControl() != nullptr)
        line += " v" + std::to_string(GetDataControl()->GetActiveGroup());
    s_Log->lines.push_back(line);
}

}  // namespace testsupport
