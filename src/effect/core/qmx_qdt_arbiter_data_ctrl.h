// The data control of an arbiter data set. Besides binding its own tables it keeps the list of
// cut data sets (".pfc" files) its cuts name: each is loaded in the background through the
// runtime's files, shared by a use count between the cut items that hold it, retried after a
// pause when its load fails, and released a short while after its last user let go. A loaded
// set gets an arbiter data control of its own, so cut sets can name further cut sets.
#pragma once

#include <cstdint>

#include "effect/core/qm_string.h"
#include "effect/core/qmx_qdt_data_control.h"

class EscArbiterChunk;
class QmxFile;
class QmxResourceServer;

inline constexpr uint32_t QMX_TAG_ARBITER_DATA_CONTROL = VoMakeTag("QADC");
// Updates between the last release of a set and its deletion, and between a failed load and
// its retry.
inline constexpr int32_t QMX_ARBITER_RELEASE_DELAY = 30;
inline constexpr int32_t QMX_ARBITER_RETRY_DELAY = 180;

class QmxQdtArbiterDataCtrl : public QmxQdtDataControl {
public:
    enum LoadState : int32_t {
        kToOpen = 0,
        kSizing = 2,
        kToRead = 3,
        kReading = 4,
        kLoaded = 5,
        kWaitingToRetry = 6,
        kFailed = 7,
        kReleasing = 9,
    };

    // One cut data set of the list, keyed by its file name.
    class LoadResList : public QmxBase {
    public:
        QmString name;
        int32_t useCount = 0;
        void* data = nullptr;
        QmxQdtArbiterDataCtrl* control = nullptr;
        QmxFile* file = nullptr;
        uint32_t size = 0;
        int32_t state = kToOpen;
        int32_t countdown = 0;
        int32_t retries = 0;
        LoadResList* previous = nullptr;
        LoadResList* next = nullptr;
    };

    // For data the program built itself.
    QmxQdtArbiterDataCtrl(QmxChunkHeader* root, QmxChunkHeader* second, uint32_t alignment);
    // For data from outside (files, effect resources): the checked binding of the base.
    QmxQdtArbiterDataCtrl(QmxChunkHeader* root, uint64_t rootAvailable, QmxChunkHeader* second,
                          uint64_t secondAvailable, uint32_t alignment);
    ~QmxQdtArbiterDataCtrl() override;

    virtual void Reserved(int32_t, int32_t) {}

    // The cut node's calls, with the arbiter chunk essence and one of its item indices.
    void Acquire(EscArbiterChunk* essence, int32_t item);
    void ReleaseItems(EscArbiterChunk* essence);
    QmxQdtArbiterDataCtrl* GetControl(EscArbiterChunk* essence, int32_t item);
    // One load step for every entry; called once per frame by the arbiter root node.
    void Update();

    // Stores the path with a separator appended by the path's own kind of separator.
    void SetFolder(const char* path);
    void SetSecondPath(const char* path);
    const char* GetFolder() const { return m_Folder.CStr(); }
    const char* GetSecondPath() const { return m_SecondPath.CStr(); }
    int32_t HasSecondPath() const { return m_SecondPathSet; }
    void SetResourceServer(QmxResourceServer* server) { m_Server = server; }
    QmxResourceServer* GetResourceServer() const { return m_Server; }
    uint32_t GetAlignment() const { return m_Alignment; }

    // Names compare without regard to case.
    LoadResList* Find(const char* name) const;
    void Append(LoadResList* entry);
    void Unlink(LoadResList* entry);
    LoadResList* GetFirst() const { return m_First; }

    // The folder and every entry (index, name, use count) as debug text from (column, row).
    void DrawList(int32_t column, int32_t row) const;
    // The message with the entry's name, formatted here and printed as it stands.
    static void Log(const char* format, const char* name);

private:
    void Init(uint32_t alignment);
    static void AppendSeparator(QmString& path, const char* text);
    // The item's name when it is a ".pfc" file, else null.
    static const char* CutFileName(EscArbiterChunk* essence, int32_t item);
    void Step(LoadResList* entry);
    static void DropLoad(LoadResList* entry);

    int32_t m_SecondPathSet = 0;
    uint32_t m_Alignment = 32;
    LoadResList* m_First = nullptr;
    LoadResList* m_Last = nullptr;
    QmString m_Folder;
    QmString m_SecondPath;
    QmxResourceServer* m_Server = nullptr;
};
