// What the cores share about their node: erasing children, the end of a tree and time-up marking.
#include "effect/core/qmx_log.h"
#include "effect/scene/qmx_cores.h"
#include "effect/scene/qmx_quimbel.h"

namespace qmx {

void CoreKillChildren(QmxQuimbel* node, int32_t id) {
    if (node == nullptr) return;
    for (QmxQuimbel* c = node->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) {
        // The walk reads the sibling link after Erase, so it relies on Erase leaving the child in
        // the list.
        if (id == -1 || c->GetDataId() == id) c->Erase();
    }
}

void CoreKillChildrenOfIndex(QmxQuimbel* node, int32_t id, int32_t index) {
    if (node == nullptr) return;
    for (QmxQuimbel* c = node->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) {
        if (id != -1 && c->GetDataId() != id) continue;
        // A child whose own index is -1 goes with whatever index is asked for: with index 3,
        // children indexed 3 and -1 are erased and one indexed 5 stays.
        if (c->GetIndex() != -1 && c->GetIndex() != index) continue;
        c->Erase();
    }
}

bool CoreHasRoomForChild(const QmxQuimbel* node, const char* who, bool* reported) {
    const QmxQuimbel* root = node;
    while (root->GetParent() != nullptr) root = root->GetParent();
    const bool nodeFull = node->GetChildCount() >= kCoreChildLimit;
    // The extra one counts the root itself.
    const bool treeFull = root->GetDescendantCount() + 1 >= kCoreTreeLimit;
    if (!nodeFull && !treeFull) return true;
    // The caller keeps this flag, so repeated refusals log once; when both limits are reached, the
    // node's message is the one printed.
    if (!*reported) {
        if (nodeFull)
            QmxLogPrintf("%s: a node holds %d children, the most one core makes; no more are made\n", who,
                         kCoreChildLimit);
        else
            QmxLogPrintf("%s: a tree holds %lld nodes, the most one tree may; no more are made\n", who,
                         static_cast<long long>(kCoreTreeLimit));
        *reported = true;
    }
    return false;
}

bool CoreTreeIsOver(QmxQuimbel* node, uint32_t state) {
    // A tree that has yet to make its first child is not over, however idle its core.
    if ((node->GetStatus() & QMX_ST_HAD_CHILD) == 0 || (state & QMX_CORE_ACTIVE) != 0) return false;
    for (QmxQuimbel* c = node->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) {
        if (c->IsLive()) return false;
    }
    return true;
}

int32_t CoreMarkTimeUp(QmxQuimbel* node, uint32_t* state) {
    *state |= QMX_CORE_TIME_UP;
    node->SetStatus(node->GetStatus() | QMX_ST_TIME_UP);
    const QmxNodeRecord* record = node->GetRecord();
    // A missing record means no waiting. The answer is 0 only while the flag is set and a child is
    // still linked; the time-up marks are made either way.
    const bool waits = record != nullptr && (record->flags & QMX_NODE_FLAG_WAIT_CHILDREN) != 0;
    return waits && node->GetFirstChild() != nullptr ? 0 : 1;
}

}  // namespace qmx
