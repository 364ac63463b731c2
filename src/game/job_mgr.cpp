#include "game/job_mgr.h"

#include <new>

#include "entry/app_pump.h"
#include "framework/base/vo_debug.h"
#include "game/bank_names.h"
#include "game/data_mgr.h"
#include "scenegfx/ka_bank_services.h"

namespace {

struct JobNode {
    int32_t kind;
    int32_t type;
    int32_t argument;
    JobNode* next;
    JobNode* previous;
};

struct JobMgr {
    JobNode nodes[JOB_NODE_COUNT];
    JobNode* freeStack[JOB_NODE_COUNT];
    int32_t freeCount = JOB_NODE_COUNT;
    JobNode* head = nullptr;
    JobNode* tail = nullptr;
    JobNode* current = nullptr;
    int32_t flags[JOB_FLAG_SLOTS] = {};

    JobMgr() {
        for (int32_t i = 0; i < JOB_NODE_COUNT; ++i) freeStack[i] = &nodes[JOB_NODE_COUNT - 1 - i];
    }
    void Unlink(JobNode* node) {
        (node->previous ? node->previous->next : head) = node->next;
        (node->next ? node->next->previous : tail) = node->previous;
        node->next = node->previous = nullptr;
    }
    void Append(JobNode* node) {
        node->next = nullptr;
        node->previous = tail;
        (tail ? tail->next : head) = node;
        tail = node;
    }
    void Prepend(JobNode* node) {
        node->previous = nullptr;
        node->next = head;
        (head ? head->previous : tail) = node;
        head = node;
    }
    void Release(JobNode* node) { freeStack[freeCount++] = node; }
    JobNode* PopHead() {
        JobNode* node = head;
        if (node != nullptr) Unlink(node);
        return node;
    }
    // Removes every queued bank load whose bank matches.
    template <class Match>
    void RemoveLoads(Match match) {
        for (JobNode* node = head; node != nullptr;) {
            JobNode* next = node->next;
            if (node->kind == JOB_KIND_BANK && node->type == JOB_BANK_LOAD && match(node->argument & 0xFFFF)) {
                Unlink(node);
                Release(node);
            }
            node = next;
        }
    }
};

JobMgr* g_JobMgr = nullptr;

int32_t JobMgrRun(JobMgr& mgr, const JobNode& job) {
    switch (job.kind) {
        case JOB_KIND_BANK:
            return DataMgr_Step(job.type, job.argument);
        case JOB_KIND_FLAG: {
            int32_t slot = job.argument & 0xFFFF;
            if (slot >= JOB_FLAG_SLOTS) slot = 0;
            mgr.flags[slot] = (job.argument >> 16) & 0xFFFF;
            return JOB_RESULT_DONE;
        }
        case JOB_KIND_GC:
            return JOB_RESULT_DONE;
        default:
            return JOB_RESULT_DONE_CONTINUE;
    }
}

}  // namespace

void JobMgr_Init() {
    delete g_JobMgr;
    g_JobMgr = new (std::nothrow) JobMgr();
}

void JobMgr_Shutdown() {
    delete g_JobMgr;
    g_JobMgr = nullptr;
}

bool JobMgr_Exists() { return g_JobMgr != nullptr; }

int32_t JobMgr_Step() {
    if (g_JobMgr == nullptr) return 0;
    JobMgr& mgr = *g_JobMgr;
    if (mgr.current == nullptr) mgr.current = mgr.PopHead();
    while (mgr.current != nullptr) {
        JobNode* job = mgr.current;
        const int32_t result = JobMgrRun(mgr, *job);
        switch (result) {
            case JOB_RESULT_RUNNING:
                return result;
            case JOB_RESULT_REQUEUE:
                mgr.Append(job);
                mgr.current = mgr.PopHead();
                return result;
            case JOB_RESULT_DONE:
            case JOB_RESULT_DONE_OTHER:
                mgr.Release(job);
                mgr.current = mgr.PopHead();
                return result;
            default:
                mgr.Release(job);
                mgr.current = mgr.PopHead();
                break;
        }
    }
    return 0;
}

void JobMgr_WaitIdle() {
    while (JobMgr_Step() != 0) App_Pump(0);
    KaObjectMgr_Flush();
}

int32_t JobMgr_Request(int32_t kind, int32_t type, int32_t argument, bool front) {
    if (g_JobMgr == nullptr) return 0;
    if (argument < 0) return argument;
    JobMgr& mgr = *g_JobMgr;
    if (kind == JOB_KIND_BANK && (type == JOB_BANK_LOAD || type == JOB_BANK_FREE)) {
        const int32_t opposite = type == JOB_BANK_LOAD ? JOB_BANK_FREE : JOB_BANK_LOAD;
        for (JobNode* node = mgr.tail; node != nullptr; node = node->previous) {
            if (node->kind == JOB_KIND_BANK && node->type == opposite && node->argument == argument) {
                mgr.Unlink(node);
                mgr.Release(node);
                return 1;
            }
        }
    }
    // Waiting for a node would spin forever: nothing frees one while the caller waits.
    if (mgr.freeCount == 0) {
        VoPrintError("JobMgr: job queue full (%d jobs), job %d/%d (0x%x) dropped", JOB_NODE_COUNT, kind, type,
                     static_cast<uint32_t>(argument));
        return JOB_REQUEST_QUEUE_FULL;
    }
    JobNode* node = mgr.freeStack[--mgr.freeCount];
    *node = {kind, type, argument, nullptr, nullptr};
    if (front) mgr.Prepend(node);
    else mgr.Append(node);
    return 0;
}

int32_t JobMgr_RequestLoadBank(int32_t bank, int32_t subIndex, int32_t flag) {
    const uint32_t high = (flag != 0 ? 0x4000u : 0u) | (static_cast<uint32_t>(subIndex) & 0xFFFu);
    const uint32_t argument = high << 16 | (static_cast<uint32_t>(bank) & 0xFFFFu);
    return JobMgr_Request(JOB_KIND_BANK, JOB_BANK_LOAD, static_cast<int32_t>(argument), false);
}

int32_t JobMgr_ReqLoadBank(int32_t bank, int32_t subIndex, int32_t flag) {
    return JobMgr_RequestLoadBank(bank, subIndex, flag);
}

int32_t JobMgr_RequestFreeBank(int32_t bank, int32_t force) {
    const int32_t residency = Bank_GetResidency(bank);
    if (residency >= 0 && residency <= BANK_RESIDENCY_MAX_RESIDENT) {
        VoPrintf("Attempt to free resident bank(No.%d) !\n", bank);
        return 0;
    }
    if (g_JobMgr == nullptr) return 0;
    const int32_t bank16 = bank & 0xFFFF;
    g_JobMgr->RemoveLoads([bank16](int32_t queued) { return queued == bank16; });
    int32_t argument = bank;
    if (force != 0) argument = static_cast<int32_t>(static_cast<uint32_t>(bank16) | (static_cast<uint32_t>(force) & 3u) << 28);
    return JobMgr_Request(JOB_KIND_BANK, JOB_BANK_FREE, argument, false);
}

void JobMgr_FreeBanksOfResidency(int32_t residency) {
    if (g_JobMgr == nullptr) return;
    g_JobMgr->RemoveLoads([residency](int32_t bank) { return Bank_GetResidency(bank) == residency; });
    JobMgr_Request(JOB_KIND_BANK, JOB_BANK_FREE_CLASS, residency, false);
    JobMgr_WaitIdle();
}

void JobMgr_FreeAllBanks() {
    if (g_JobMgr == nullptr) return;
    g_JobMgr->RemoveLoads([](int32_t) { return true; });
    JobMgr_Request(JOB_KIND_BANK, JOB_BANK_FREE_ALL, 0, false);
    JobMgr_WaitIdle();
}

int32_t JobMgr_GetPendingCount() { return g_JobMgr ? JOB_NODE_COUNT - g_JobMgr->freeCount : 0; }

int32_t JobMgr_GetQueued(JobView* out, int32_t capacity) {
    if (g_JobMgr == nullptr) return 0;
    int32_t n = 0;
    for (JobNode* node = g_JobMgr->head; node != nullptr && n < capacity; node = node->next)
        out[n++] = {node->kind, node->type, node->argument};
    return n;
}

int32_t JobMgr_GetFlag(int32_t slot) {
    if (g_JobMgr == nullptr || slot < 0 || slot >= JOB_FLAG_SLOTS) return 0;
    return g_JobMgr->flags[slot];
}
