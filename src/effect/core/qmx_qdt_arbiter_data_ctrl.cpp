#include "effect/core/qmx_qdt_arbiter_data_ctrl.h"

#include <cstdarg>
#include <cstdio>

#include "effect/core/draw/qmx_debug_text_services.h"
#include "effect/core/essence/esc_arbiter.h"
#include "effect/core/qmx_file.h"
#include "effect/core/qmx_file_name.h"
#include "effect/core/qmx_heap.h"
#include "effect/core/qmx_log.h"

QmxQdtArbiterDataCtrl::QmxQdtArbiterDataCtrl(QmxChunkHeader* root, QmxChunkHeader* second, uint32_t alignment)
    : QmxQdtDataControl(root, second) {
    Init(alignment);
}

QmxQdtArbiterDataCtrl::QmxQdtArbiterDataCtrl(QmxChunkHeader* root, uint64_t rootAvailable, QmxChunkHeader* second,
                                             uint64_t secondAvailable, uint32_t alignment)
    : QmxQdtDataControl(root, rootAvailable, second, secondAvailable) {
    Init(alignment);
}

void QmxQdtArbiterDataCtrl::Init(uint32_t alignment) {
    m_Alignment = alignment;
    SetTag(QMX_TAG_ARBITER_DATA_CONTROL);
}

QmxQdtArbiterDataCtrl::~QmxQdtArbiterDataCtrl() {
    while (m_First != nullptr) {
        LoadResList* entry = m_First;
        Log("[Arbiter][LoadFile] Release DataCtrl D: %s.\n", entry->name.CStr());
        Unlink(entry);
        DropLoad(entry);
        delete entry;
    }
}

void QmxQdtArbiterDataCtrl::Log(const char* format, const char* name) {
    char text[QMX_LOG_BUFFER_SIZE];
    std::snprintf(text, sizeof(text), format, name);
    QmxLogPrintf("%s", text);
}

void QmxQdtArbiterDataCtrl::DropLoad(LoadResList* entry) {
    if (entry->file != nullptr) entry->file->DeleteThis(1);
    entry->file = nullptr;
    if (entry->data != nullptr) QmxWorkFree(entry->data, __FILE__, __LINE__);
    entry->data = nullptr;
    if (entry->control != nullptr) entry->control->DeleteThis(1);
    entry->control = nullptr;
}

QmxQdtArbiterDataCtrl::LoadResList* QmxQdtArbiterDataCtrl::Find(const char* name) const {
    for (LoadResList* entry = m_First; entry != nullptr; entry = entry->next)
        if (QmxFileName::SamePath(entry->name.CStr(), name) != 0) return entry;
    return nullptr;
}

void QmxQdtArbiterDataCtrl::Append(LoadResList* entry) {
    entry->previous = m_Last;
    entry->next = nullptr;
    (m_Last != nullptr ? m_Last->next : m_First) = entry;
    m_Last = entry;
}

void QmxQdtArbiterDataCtrl::Unlink(LoadResList* entry) {
    (entry->previous != nullptr ? entry->previous->next : m_First) = entry->next;
    (entry->next != nullptr ? entry->next->previous : m_Last) = entry->previous;
    entry->previous = nullptr;
    entry->next = nullptr;
}

const char* QmxQdtArbiterDataCtrl::CutFileName(EscArbiterChunk* essence, int32_t item) {
    const char* name = essence == nullptr ? nullptr : essence->GetCutFileName(item);
    if (name == nullptr) return nullptr;
    return QmxFileName::SamePath(QmxFileName::GetExtension(name).CStr(), "pfc") != 0 ? name : nullptr;
}

void QmxQdtArbiterDataCtrl::Acquire(EscArbiterChunk* essence, int32_t item) {
    const char* name = CutFileName(essence, item);
    if (name == nullptr) return;
    if (LoadResList* entry = Find(name); entry != nullptr) {
        if (entry->state == kReleasing) {
            entry->state = kLoaded;
            entry->countdown = 0;
        }
        ++entry->useCount;
        essence->SetCutDataControl(entry->control, item);
        return;
    }
    auto* entry = new LoadResList();
    if (entry == nullptr) {
        QmxLogPrintf("%s", "[Arbiter][LoadFile] Error: 1.Memory Allocate Failed.\n");
        return;
    }
    entry->name.Assign(name);
    entry->useCount = 1;
    Append(entry);
}

void QmxQdtArbiterDataCtrl::ReleaseItems(EscArbiterChunk* essence) {
    if (essence == nullptr) return;
    for (uint32_t item = 0; item < essence->GetItemCount(); ++item) {
        const char* name = CutFileName(essence, static_cast<int32_t>(item));
        LoadResList* entry = name == nullptr ? nullptr : Find(name);
        if (entry == nullptr) continue;
        if (--entry->useCount <= 0) {
            essence->DetachCutDataControl(static_cast<int32_t>(item));
            entry->state = kReleasing;
            entry->countdown = QMX_ARBITER_RELEASE_DELAY;
        }
    }
}

QmxQdtArbiterDataCtrl* QmxQdtArbiterDataCtrl::GetControl(EscArbiterChunk* essence, int32_t item) {
    const char* name = CutFileName(essence, item);
    LoadResList* entry = name == nullptr ? nullptr : Find(name);
    if (entry == nullptr) return nullptr;
    essence->SetCutDataControl(entry->control, item);
    return entry->control;
}

void QmxQdtArbiterDataCtrl::Update() {
    for (LoadResList* entry = m_First; entry != nullptr;) {
        LoadResList* next = entry->next;
        Step(entry);
        entry = next;
    }
}

void QmxQdtArbiterDataCtrl::Step(LoadResList* entry) {
    switch (entry->state) {
        case kToOpen:
            entry->file = new QmxFile(m_Folder.CStr(), entry->name.CStr());
            if (entry->file == nullptr) {
                entry->state = kFailed;
                return;
            }
            entry->file->GetSizeAsync();
            entry->state = kSizing;
            return;
        case kSizing:
            if (entry->file->IsBusy()) return;
            entry->size = entry->file->GetLoadedSize();
            if (entry->size == 0) {
                entry->state = kFailed;
                Log("[Arbiter][LoadFile] Error: 2.Read File Error: %s.\n", entry->name.CStr());
                return;
            }
            entry->state = kToRead;
            return;
        case kToRead:
            entry->data = QmxWorkAlloc(entry->size, m_Alignment, __FILE__, __LINE__);
            if (entry->data == nullptr) {
                entry->state = kFailed;
                Log("[Arbiter][LoadFile] Error: 2.Memory Allocate Failed -> Retry: %s.\n", entry->name.CStr());
                return;
            }
            entry->file->ReadAsync(entry->data, 0, entry->size);
            entry->state = kReading;
            return;
        case kReading: {
            if (entry->file->IsBusy()) return;
            // A read that failed, or bytes that are no valid data set, are retried like an
            // empty file rather than kept as loaded.
            if (entry->file->IsFailed()) {
                entry->state = kFailed;
                Log("[Arbiter][LoadFile] Error: 2.Read File Error: %s.\n", entry->name.CStr());
                return;
            }
            entry->control = new QmxQdtArbiterDataCtrl(static_cast<QmxChunkHeader*>(entry->data), entry->size,
                                                       nullptr, 0, 32);
            if (entry->control == nullptr) {
                entry->state = kFailed;
                Log("[Arbiter][LoadFile] Error: 2.Memory Allocate Failed for QdtDataCtrl -> Retry: %s.\n",
                    entry->name.CStr());
                return;
            }
            if (entry->control->IsFailed()) {
                entry->state = kFailed;
                Log("[Arbiter][LoadFile] Error: 2.Read File Error: %s.\n", entry->name.CStr());
                return;
            }
            if (m_Server != nullptr) entry->control->LoadFromServer(m_Server);
            entry->control->SetFolder(m_Folder.CStr());
            entry->file->DeleteThis(1);
            entry->file = nullptr;
            entry->state = kLoaded;
            Log("[Arbiter][LoadFile] Loaded: %s.\n", entry->name.CStr());
            return;
        }
        case kWaitingToRetry:
            if (--entry->countdown <= 0) {
                ++entry->retries;
                entry->state = kToOpen;
            }
            return;
        case kFailed:
            DropLoad(entry);
            entry->countdown = QMX_ARBITER_RETRY_DELAY;
            entry->state = kWaitingToRetry;
            return;
        case kReleasing:
            if (--entry->countdown > 0) return;
            Unlink(entry);
            Log("[Arbiter][LoadFile] Release Data Ctrl Del: %s.\n", entry->name.CStr());
            DropLoad(entry);
            delete entry;
            return;
        default:
            return;
    }
}

void QmxQdtArbiterDataCtrl::AppendSeparator(QmString& path, const char* text) {
    path.Assign(text != nullptr ? text : "");
    const int32_t length = path.Length();
    if (length == 0) return;
    const char last = path.CStr()[length - 1];
    if (last == '\\' || last == '/') return;
    if (path.FindChar('\\', 1) >= 0) path.Append("\\");
    if (path.FindChar('/', 1) >= 0) path.Append("/");
}

void QmxQdtArbiterDataCtrl::SetFolder(const char* path) {
    AppendSeparator(m_Folder, path);
}

void QmxQdtArbiterDataCtrl::SetSecondPath(const char* path) {
    AppendSeparator(m_SecondPath, path);
    m_SecondPathSet = 1;
}

void QmxQdtArbiterDataCtrl::DrawList(int32_t column, int32_t row) const {
    QmxDebugSetFontSize(10, 20);
    QmxDebugPrint(column, row, "[Store Resource Dir:%s]", m_Folder.CStr());
    int32_t index = 0;
    for (const LoadResList* entry = m_First; entry != nullptr; entry = entry->next, ++index)
        QmxDebugPrint(column, row + 1 + index, "%d:%s:%d", index, entry->name.CStr(), entry->useCount);
}
