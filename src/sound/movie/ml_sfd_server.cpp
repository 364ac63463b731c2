/*
 * Keeps the movie library and its movie objects running behind one global server. Construction
 * sets the library up, the per-frame call steps the players and then serves the registered
 * objects, and destruction shuts the library down. Objects live in a fixed slot table and leave it
 * through their own destructors, so the table and the global pointer must both still be valid
 * while an object is deleted. The free functions forward to the server and return 0, null or
 * nothing when there is none, so an object registers only after the server was created.
 */
#include "sound/movie/ml_sfd_server.h"

#include "framework/base/vo_debug.h"
#include "platform/cri_movie/mwply.h"
#include "sound/movie/ml_sfd_base.h"
#include "sound/zo_audio.h"

namespace {

MlSfdServer* g_MlSfdServer = nullptr;
constexpr int32_t kSfdParamTimerChannel = 61;

}  // namespace

MlSfdServer::MlSfdServer(float vsyncHz, int32_t vsyncCycle) {
    m_Tag = MLSFD_TAG_SERVER;
    MwsfdInitPrm init{};
    init.vhz = vsyncHz;
    init.disp_cycle = vsyncCycle;
    init.disp_latency = MLSFD_RENDER_LATENCY;
    init.dec_svr = 0;
    mwPlyInitSfdFx(&init);
    mwPlySetParam(kSfdParamTimerChannel, 1);
    // Movie audio goes to the sound layer's engine when one is up.
    mwPlySetupSound(ZoAudio_GetEngine());
    VoPrintInfo("\n[mlsfd]-- system.");
    VoPrintInfo("\tV-Sync Hz       ... %.3f", double(vsyncHz));
    VoPrintInfo("\tV-Sync Cycle    ... %d", vsyncCycle);
    VoPrintInfo("\trender laytency ... %d", MLSFD_RENDER_LATENCY);
    // Reads the channel back from the library, so the log shows the value it holds and not just
    // the one requested.
    VoPrintInfo("\ttimer channel   ... %d", mwPlyGetParam(kSfdParamTimerChannel));
    VoPrintInfo("--\n");
    // Set last, because Register and Frame refuse to work until the server is ready.
    AddFlags(VO_FLAG_READY);
}

MlSfdServer::~MlSfdServer() {
    for (int32_t i = 0; i < m_SlotCount; ++i) {
        MlSfdBase* object = m_Slots[i];
        if (object == nullptr) continue;
        // Objects without the release flag still belong to a client, so they are left alone here
        // and only reported below.
        if (!(object->GetFlags() & MLSFD_FLAG_RELEASE)) continue;
        // A released object whose countdown has not run out is served until it has.
        while (!object->StepCountdown()) {
            if (!object->IsFailed()) object->Update();
        }
        delete object;
    }
    for (int32_t i = 0; i < m_SlotCount; ++i)
        if (m_Slots[i] != nullptr) VoPrintError("[mlsfd]err: MlSfdBase has not been deleted.\n");
    mwPlySetupSound(nullptr);
    mwPlyFinishSfdFx();
    m_Tag = VO_TAG_DEAD;
}

// The whole table is searched for the object before a free slot is taken; otherwise an object
// stored behind a gap would get a second slot. A duplicate keeps its id and still returns 1.
int32_t MlSfdServer::Register(MlSfdBase* object) {
    if (!Serving() || object == nullptr) return 0;
    for (int32_t i = 0; i < m_SlotCount; ++i) {
        if (m_Slots[i] == object) {
            VoPrintWarning("[mlsfd]war: registered twice.\n");
            return 1;
        }
    }
    for (int32_t i = 0; i < m_SlotCount; ++i) {
        if (m_Slots[i] == nullptr) {
            m_Slots[i] = object;
            // Ids count up from 0 and do not follow the slot: if the object with id 0 leaves slot
            // 0, the next one there may get id 5.
            object->SetId(m_NextId++);
            return 1;
        }
    }
    VoPrintError("[mlsfd]err: cannot registe.\n");
    return 0;
}

void MlSfdServer::Unregister(MlSfdBase* object) {
    for (int32_t i = 0; i < m_SlotCount; ++i)
        if (m_Slots[i] == object) m_Slots[i] = nullptr;
}

void MlSfdServer::Frame() {
    if (!Serving()) return;
    // The players step first, so the updates below work on this frame's state.
    mwPlyExecStep();
    for (int32_t i = 0; i < m_SlotCount; ++i) {
        MlSfdBase* object = m_Slots[i];
        if (object == nullptr) continue;
        // The countdown also runs for failed objects, which are no longer updated but must still
        // be deleted once released.
        if (object->StepCountdown()) {
            delete object;  // its destructor frees the slot
        } else if (!object->IsFailed()) {
            object->Update();
        }
    }
}

int32_t MlSfdServer::IsIdRegistered(int32_t id) const {
    for (int32_t i = 0; i < m_SlotCount; ++i)
        if (m_Slots[i] != nullptr && m_Slots[i]->GetId() == id) return 1;
    return 0;
}

int32_t MlSfdServer::HasRegistered() const {
    for (int32_t i = 0; i < m_SlotCount; ++i)
        if (m_Slots[i] != nullptr) return 1;
    return 0;
}

int32_t MlSfdServer_Create(float vsyncHz, int32_t vsyncCycle) {
    if (g_MlSfdServer != nullptr) return 0;
    auto* server = new MlSfdServer(vsyncHz, vsyncCycle);
    // Deleting the rejected server runs its destructor, which finishes the library again, so a
    // later attempt starts fresh.
    if (!server->IsReady() || server->IsFailed()) {
        delete server;
        return 0;
    }
    g_MlSfdServer = server;
    return 1;
}

void MlSfdServer_Frame() {
    if (g_MlSfdServer != nullptr) g_MlSfdServer->Frame();
}

int32_t MlSfdServer_Destroy() {
    if (g_MlSfdServer == nullptr) return 0;
    MlSfdServer* server = g_MlSfdServer;
    // The global pointer is cleared only after the delete: object destructors unregister through
    // it, and with a null pointer their slots would stay filled.
    delete server;
    g_MlSfdServer = nullptr;
    return 1;
}

int32_t MlSfdServer_Register(MlSfdBase* object) {
    return g_MlSfdServer != nullptr ? g_MlSfdServer->Register(object) : 0;
}

void MlSfdServer_Unregister(MlSfdBase* object) {
    if (g_MlSfdServer != nullptr) g_MlSfdServer->Unregister(object);
}

int32_t MlSfdServer_IsIdRegistered(int32_t id) {
    return g_MlSfdServer != nullptr ? g_MlSfdServer->IsIdRegistered(id) : 0;
}

int32_t MlSfdServer_HasRegistered() {
    return g_MlSfdServer != nullptr ? g_MlSfdServer->HasRegistered() : 0;
}

MlSfdServer* MlSfdServer_Get() {
    return g_MlSfdServer;
}
