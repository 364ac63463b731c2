// The job manager: a queue of bank, flag and garbage-collection jobs served one step per frame.
// Bank jobs are run by the data manager; a job stays current while its step answers 2.
#pragma once

#include <cstdint>

inline constexpr int32_t JOB_KIND_BANK = 2;
inline constexpr int32_t JOB_KIND_FLAG = 3;
inline constexpr int32_t JOB_KIND_GC = 5;

inline constexpr int32_t JOB_BANK_LOAD = 1;
inline constexpr int32_t JOB_BANK_FREE = 2;
inline constexpr int32_t JOB_BANK_FREE_CLASS = 3;
inline constexpr int32_t JOB_BANK_FREE_ALL = 4;

inline constexpr int32_t JOB_NODE_COUNT = 512;
inline constexpr int32_t JOB_FLAG_SLOTS = 32;

// Step results: 0 done (the next job runs in the same step), 1 and 4 done, 2 still running,
// 3 sent to the back of the queue.
inline constexpr int32_t JOB_RESULT_DONE_CONTINUE = 0;
inline constexpr int32_t JOB_RESULT_DONE = 1;
inline constexpr int32_t JOB_RESULT_RUNNING = 2;
inline constexpr int32_t JOB_RESULT_REQUEUE = 3;
inline constexpr int32_t JOB_RESULT_DONE_OTHER = 4;
// JobMgr_Request when every node is taken.
inline constexpr int32_t JOB_REQUEST_QUEUE_FULL = -1;

struct JobView {
    int32_t kind;
    int32_t type;
    int32_t argument;
};

void JobMgr_Init();
void JobMgr_Shutdown();
bool JobMgr_Exists();
int32_t JobMgr_Step();
// Steps until idle, pumping the system between steps, then flushes the scene layer's objects.
void JobMgr_WaitIdle();

// Queues a job; 0 when queued, 1 when it cancelled a queued opposite bank job, the argument
// itself when it is negative, JOB_REQUEST_QUEUE_FULL (with a message) when no node is free.
int32_t JobMgr_Request(int32_t kind, int32_t type, int32_t argument, bool front);
int32_t JobMgr_RequestLoadBank(int32_t bank, int32_t subIndex, int32_t flag);
int32_t JobMgr_ReqLoadBank(int32_t bank, int32_t subIndex, int32_t flag);  // the same request
int32_t JobMgr_RequestFreeBank(int32_t bank, int32_t force);
void JobMgr_FreeBanksOfResidency(int32_t residency);
inline void JobMgr_FreeBankClass(int32_t residency) { JobMgr_FreeBanksOfResidency(residency); }
void JobMgr_FreeAllBanks();

// Nodes in use: queued jobs plus the current one.
int32_t JobMgr_GetPendingCount();
// The queued jobs from head to tail (the current one not included); returns how many were written.
int32_t JobMgr_GetQueued(JobView* out, int32_t capacity);
int32_t JobMgr_GetFlag(int32_t slot);
