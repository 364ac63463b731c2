// QmxQuimbel::ExecuteCommand: the one interpreter of node command records.
#include "effect/behaviour/qmx_momentum.h"
#include "effect/core/qm_variant.h"
#include "effect/core/qmx_core.h"
#include "effect/core/qmx_kernel.h"
#include "effect/core/qmx_math.h"
#include "effect/core/qmx_random.h"
#include "effect/core/qmx_srpa.h"
#include "effect/scene/qdt_root.h"
#include "effect/scene/qmx_node_command.h"
#include "effect/scene/qmx_quimbel.h"
#include "effect/vm/qmx_script_system.h"
#include "effect/vm/vxl_kernel.h"

namespace {

// Where a walk of modes 0, 1 and 2 starts: the first child, the parent's first child, the
// topmost ancestor.
QmxQuimbel* CommandWalkStart(QmxQuimbel* node, int32_t mode) {
    switch (mode) {
        case 0: return node->GetFirstChild();
        // A node without a parent has no start for mode 1, and the commands then do nothing.
        case 1: return node->GetParent() != nullptr ? node->GetParent()->GetFirstChild() : nullptr;
        case 2: return node->GetRoot();
        default: return nullptr;
    }
}

// The live nodes with the data id from the start, its following siblings and their subtrees.
template <class Visit>
void ForEachCollected(QmxQuimbel* start, int32_t id, Visit visit) {
    // The matches are stored on the start node, so they are read from it and released through it
    // once all visits are done.
    if (start == nullptr || start->CollectById(id) == 0) return;
    QmxQuimbel** found = start->GetFoundList();
    for (uint32_t i = 0; i < start->GetFoundCount(); ++i) visit(found[i]);
    start->FreeFoundList();
}

void PauseMakers(QmxQuimbel* node, int32_t id) {
    if (node != nullptr && node->GetCore() != nullptr) node->GetCore()->SetInstancesPaused(id, 0);
}

// The chosen node becomes the parent of the new children. Mode 1 on a node without a parent makes
// nothing.
void CommandMake(QmxQuimbel* node, QmxNodeCommand* c) {
    QmxQuimbel* target = nullptr;
    switch (c->mode) {
        case 0: target = node; break;
        case 1: target = node->GetParent(); break;
        case 2: target = node->GetRoot(); break;
        default: return;
    }
    if (target == nullptr) return;
    // A count of 0 or -3 becomes 1. The raised count is written back into the caller's record,
    // which is why the record is not const here.
    if (c->value2 < 1) c->value2 = 1;
    target->MakeChildren(c->id, c->value2, qmx::TruncateToInt32(c->floatValue), c->value1, -1);
}

// Erases the first live node with the id from the start, then each live one with the id and
// the index. A node type whose Erase leaves it live ends the walk.
void EraseMatchesFrom(QmxQuimbel* start, const QmxNodeCommand* c, int32_t index, bool pause) {
    if (start == nullptr) return;
    QmxQuimbel* n = start->FindByIdInTree(c->id);
    while (n != nullptr) {
        if (pause) PauseMakers(n, c->id);
        n->Erase();
        // The search would return the same node again and the loop would not end. The node is read
        // after Erase, so this relies on Erase not freeing the object at once.
        if (n->IsLive()) return;
        n = start->FindByIdAndIndex(c->id, index);
    }
}

// Makers are paused before the erase in each mode, while the node and its core can still be
// reached. Mode 3 erases the node itself and uses the id only for the pause.
void CommandErase(QmxQuimbel* node, const QmxNodeCommand* c, int32_t index) {
    const bool pause = c->value2 != 0;
    switch (c->mode) {
        case 0:
            if (pause) PauseMakers(node, c->id);
            node->EraseChildren(c->id, index);
            break;
        case 1: EraseMatchesFrom(CommandWalkStart(node, 1), c, index, pause); break;
        case 2: EraseMatchesFrom(CommandWalkStart(node, 2), c, index, pause); break;
        case 3:
            if (pause) PauseMakers(node, c->id);
            node->Erase();
            break;
        case 4:
            if (pause) {
                // Pauses on the nearest ancestor with the id, where an index of -1 accepts any
                // index. A nearer ancestor with the right id but another index is passed over.
                for (QmxQuimbel* a = node->GetParent(); a != nullptr; a = a->GetParent()) {
                    if (a->GetDataId() == c->id && (index == -1 || a->GetIndex() == index)) {
                        PauseMakers(a, c->id);
                        break;
                    }
                }
            }
            node->EraseAncestor(c->id, index);
            break;
        default: break;
    }
}

void CommandSwitchList(QmxQuimbel* node, const QmxNodeCommand* c) {
    int32_t list = c->value1;
    // A value2 of 0 or more makes the list a random draw between value2 and value1, while -1 uses
    // value1 as it stands. The draw is made once, so all nodes reached by this command get the
    // same list.
    if (c->value2 >= 0) list = QmxRandIntRange(c->value2, c->value1);
    QmxQuimbel* parent = node->GetParent();
    switch (c->mode) {
        case 0:
        case 1:
        case 2:
            if (QmxQuimbel* start = CommandWalkStart(node, c->mode)) start->ChangeMomListSiblings(start, c->id, list, -1);
            break;
        case 3: node->SelectMomListById(list); break;
        case 4:
            if (parent != nullptr) parent->SelectMomListById(list);
            break;
        case 5: node->ChangeMomListSubtree(node, c->id, list, -1); break;
        default: break;
    }
}

void CommandTinyData(QmxQuimbel* node, const QmxNodeCommand* c) {
    // The null test is for mode 4, where the node may have no parent.
    const auto set = [c](QmxQuimbel* n) {
        if (n == nullptr) return;
        if (c->valueType == 0) {
            n->SetTinyDataS32(c->value1, c->value2);
        } else {
            n->SetTinyDataF32(c->value1, c->floatValue);
        }
    };
    switch (c->mode) {
        case 0:
        case 1:
        case 2: ForEachCollected(CommandWalkStart(node, c->mode), c->id, set); break;
        case 3: set(node); break;
        case 4: set(node->GetParent()); break;
        // The node itself is set without comparing its id; only the nodes below it are filtered by
        // c->id.
        case 5:
            set(node);
            ForEachCollected(node->GetFirstChild(), c->id, set);
            break;
        case QMX_CMD_MODE_BEHAVIOUR:
            // In this mode the id names a behaviour of the node, not a node, and value1 is the
            // number of its parameter.
            if (QmxMomentum* m = node->FindMomentumById(c->id)) {
                if (c->valueType == 0) {
                    m->SetParamInt(c->value1, c->value2);
                } else {
                    m->SetParamFloat(c->value1, c->floatValue);
                }
            }
            break;
        default: break;
    }
}

void CommandScriptVariable(const QmxNodeCommand* c) {
    VxlKernel* kernel = QmxScriptSystem::GetKernel();
    if (kernel == nullptr) return;
    // Only the low 16 bits of value1 choose the variable: 0x10005 selects number 5.
    QmVariant* variable = kernel->GetParam(c->value1 & 0xFFFF);
    if (variable == nullptr) return;
    if (c->id == 0) {
        variable->SetInt(c->value2);
    } else if (c->id == 1) {
        // Added as unsigned, because signed overflow is undefined: 2147483647 plus 1 wraps to
        // -2147483648.
        variable->SetInt(static_cast<int32_t>(static_cast<uint32_t>(variable->GetInt()) + static_cast<uint32_t>(c->value2)));
    }
}

void CommandDrawSwitch(QmxQuimbel* node, const QmxNodeCommand* c) {
    const int32_t off = c->value1 != 0 ? 1 : 0;
    // Here how = 0 switches the whole tree from the start and ignores the id, 1 switches only the
    // live nodes with the id, and other values do nothing.
    const auto switchFrom = [c, off](QmxQuimbel* start, int32_t how) {
        if (start == nullptr) return;
        if (how == 0) {
            start->SetDrawDisabledTree(off);
        } else if (how == 1) {
            ForEachCollected(start, c->id, [off](QmxQuimbel* n) { n->SetDrawDisabled(off); });
        }
    };
    switch (c->mode) {
        case 0:
        case 1:
        case 2: switchFrom(CommandWalkStart(node, c->mode), c->value2); break;
        case 3: node->SetDrawDisabled(off); break;
        case 4:
            if (node->GetParent() != nullptr) node->GetParent()->SetDrawDisabled(off);
            break;
        case 5:
            node->SetDrawDisabled(off);
            // Any value2 other than 0 counts as 1 here, so 7 filters by id in mode 5 but has no
            // effect in modes 0 to 2.
            switchFrom(node->GetFirstChild(), c->value2 == 0 ? 0 : 1);
            break;
        default: break;
    }
}

void CommandMakers(QmxQuimbel* node, const QmxNodeCommand* c) {
    // The id picks the nodes, while value1 and value2 go to their cores. PauseMakers differs: it
    // hands the id itself to the core.
    const auto handle = [c](QmxQuimbel* n) {
        if (n != nullptr && n->GetCore() != nullptr) n->GetCore()->SetInstancesPaused(c->value1, c->value2);
    };
    switch (c->mode) {
        case 0:
        case 1:
        case 2: ForEachCollected(CommandWalkStart(node, c->mode), c->id, handle); break;
        case 3: handle(node); break;
        case 4: handle(node->GetParent()); break;
        case 5:
            handle(node);
            ForEachCollected(node->GetFirstChild(), c->id, handle);
            break;
        default: break;
    }
}

// Acts on the node alone; the mode is not read. The relative form wraps at 256: 250 plus 10 gives
// 4, and a value2 of -1 becomes 255, so 10 turns into 9.
void CommandPriority(QmxQuimbel* node, const QmxNodeCommand* c) {
    const uint8_t byte = static_cast<uint8_t>(c->value2 & 0xFF);
    if (c->value1 == 0) {
        node->SetPriority(byte);
    } else {
        node->SetPriority(static_cast<uint8_t>(node->GetPriority() + byte));
    }
}

void CommandSharedParams(const QmxNodeCommand* c) {
    QmxSrpa* srpa = QmxGetSrpa();
    // Negative numbers are turned away while still signed, before the conversions to unsigned
    // below.
    if (srpa == nullptr || c->id < 0 || c->value1 < 0) return;
    const uint32_t item = static_cast<uint32_t>(c->id);
    // The order matters: the array number is checked first, so GetLength is asked only about an
    // array that exists.
    if (item >= srpa->GetArrayCount() || static_cast<uint32_t>(c->value1) >= srpa->GetLength(item)) return;
    srpa->SetInt(item, static_cast<uint32_t>(c->value1), c->value2);
}

}  // namespace

// A null node or command and an unknown code do nothing. Only the erase command uses the index.
// The record is passed as writable because the make command may raise its count.
void QmxQuimbel::ExecuteCommand(QmxQuimbel* node, QmxNodeCommand* command, int32_t index) {
    if (node == nullptr || command == nullptr) return;
    QmxNodeCommand* c = command;
    switch (c->code) {
        case QMX_CMD_MAKE: CommandMake(node, c); break;
        case QMX_CMD_ERASE: CommandErase(node, c, index); break;
        case QMX_CMD_SWITCH_LIST: CommandSwitchList(node, c); break;
        case QMX_CMD_NOTICE: QmxPostSimpleNotice(0, 3, 0.0f, c->id, c->value1, c->value2); break;
        case QMX_CMD_TINY_DATA: CommandTinyData(node, c); break;
        case QMX_CMD_SCRIPT_VARIABLE: CommandScriptVariable(c); break;
        case QMX_CMD_SIGNAL:
            if (g_QmxKernelEnv != nullptr) g_QmxKernelEnv->PostEvent(c->id);
            break;
        case QMX_CMD_DRAW_SWITCH: CommandDrawSwitch(node, c); break;
        case QMX_CMD_MAKERS: CommandMakers(node, c); break;
        case QMX_CMD_PRIORITY: CommandPriority(node, c); break;
        case QMX_CMD_ROOT_ENTRY:
            // The cast gives null when the topmost ancestor is not a QdtRoot, and the command then
            // has no effect.
            if (auto* root = dynamic_cast<QdtRoot*>(node->GetRoot())) {
                root->AddTinyEntry(c->id, static_cast<uint32_t>(c->value1), static_cast<uint32_t>(c->value2), 0);
            }
            break;
        case QMX_CMD_SHARED_PARAMS: CommandSharedParams(c); break;
        case QMX_CMD_RANDOM_SEED:
            // An id of 0 seeds with value1, so the same command starts the same random sequence
            // again; other ids call QmxRandomize and ignore value1.
            if (c->id == 0) {
                QmxSeedRandom(static_cast<uint32_t>(c->value1));
            } else {
                QmxRandomize();
            }
            break;
        default: break;
    }
}
