#include "support/ui2d/ui2d_data_session.h"

#include "app/frame_timer.h"
#include "app/pause_mgr.h"
#include "framework/memory/arena.h"
#include "platform/cri/cri_kit.h"
#include "support/platform/win32/temp_dir.h"
#include "ui2d/anim/a2d_manager.h"
#include "ui2d/anim/a2d_slots.h"
#include "ui2d/anim/aet_database.h"
#include "ui2d/file/file_manager.h"
#include "ui2d/sprite/spr_draw_queue.h"
#include "ui2d/sprite/spr_mgr.h"
#include "ui2d/sprite/texture_cache.h"

namespace testsupport {

testing::AssertionResult Ui2dDataSession::Start(const TempDir& dataFolder) {
    if (!arena::Init()) return testing::AssertionFailure() << "the arena did not start";
    if (!m_Env.Ok()) return testing::AssertionFailure() << "the scene texture system did not start";
    m_SavedFolder = std::filesystem::current_path();
    std::filesystem::current_path(dataFolder.Path());
    m_Started = true;
    FileManager_RestartForTest();
    ADXPC_SetupFileSystem(nullptr);
    TextureCache_Create();
    FrameTimer_Init({0, 1, 5, 20, 5});
    FrameTimer_SetInvariableRate(60);
    g_CPauseMgr.Init();
    return testing::AssertionSuccess();
}

void Ui2dDataSession::Stop() {
    if (!m_Started) return;
    m_Started = false;
    A2dMgr_ResetAllSlots();
    a2d::DestroyAllEntities();
    a2d::FreeDatabase();
    SprMgr_ClearQueues();
    SprMgr_UnloadAll();
    TextureCache_Destroy();
    m_Env.Sweep();
    FileManager_RestartForTest();
    ADXPC_ShutdownFileSystem();
    FrameTimer_Term();
    g_CPauseMgr.Init();
    std::filesystem::current_path(m_SavedFolder);
}

}  // namespace testsupport
