// A node type for the node-base tests: it logs every hook it is called with ("start 7",
// "update 7", "draw 7 p1", ...; the number is the record's data id, or the tag given for nodes
// without a record), keeps a world matrix like the placed types, and can run a test's action in
// its Update.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "effect/scene/qmx_quimbel.h"

namespace testsupport {

inline constexpr uint32_t kLoggingNodeType = 1500;
inline constexpr uint32_t kLoggingHashNodeType = 2600;

struct NodeLog {
    std::vector<std::string> lines;
    std::string Joined() const;
    void Clear() { lines.clear(); }
};

class LoggingNode : public QmxQuimbel {
public:
    LoggingNode(QmxQuimbel* parent, QmxQdtDataControl* control, const QmxNodeRecord* record,
                const QmxMakeParams* parameters);
    // A node without a record, logged under `tag`.
    LoggingNode(QmxQuimbel* parent, int32_t tag);
    ~LoggingNode() override;

    static QmxQuimbel* Create(QmxQuimbel* parent, QmxQdtDataControl* control, const void* record,
                              const void* parameters);
    static uint32_t TypeId() { return kLoggingNodeType; }
    static uint32_t HashTypeId() { return kLoggingHashNodeType; }

    uint32_t GetType() override { return kLoggingNodeType; }
    const char* GetName() override { return "Logging"; }
    void Start(QmxQuimbel*) override { Log("start"); }
    void Update(QmxQuimbel*) override;
    void UpdatePost(QmxQuimbel*) override { Log("updatepost"); }
    void Draw(QmxQuimbel*, QmxQuimbelSortManager*, int32_t pass) override { Log("draw", pass); }
    void DrawPost(QmxQuimbel*, QmxQuimbelSortManager*, int32_t) override { Log("drawpost"); }
    void Finish(QmxQuimbel*) override { Log("finish"); }
    int32_t IsEnvironmentNode() override { return m_Environment; }

    void SetEnvironment(int32_t value) { m_Environment = value; }
    // Runs at the end of Update.
    void SetOnUpdate(std::function<void(LoggingNode*)> action) { m_OnUpdate = std::move(action); }
    int32_t Tag() const { return m_Tag; }

    // Where every LoggingNode logs; null logs nothing. Deletions log "delete <tag>".
    static NodeLog* s_Log;
    // Tiny-data slots every LoggingNode made from now on owns (0: none).
    static int32_t s_TinySlots;
    // When set, each line also carries the data control's active group ("update 7 v3").
    static bool s_LogVariant;

private:
    void Setup();
    void Log(const char* hook, int32_t pass = -1);

    int32_t m_Tag;
    bool m_OwnsTinyData = false;
    int32_t m_Environment = 0;
    std::function<void(LoggingNode*)> m_OnUpdate;
};

// The same node made by a factory registered under a second, large type id.
QmxQuimbel* CreateHashLoggingNode(QmxQuimbel* parent, QmxQdtDataControl* control, const void* record,
                                  const void* parameters);

}  // namespace testsupport
