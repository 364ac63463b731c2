/*
 * Runs a stage model as a scene entity, together with the effects and the movie that scripts hang
 * on it. Scripts steer it through numbered procedures and extra parameters, which are read from
 * script globals at the moment of the call. New scene objects follow one pattern: create, attach
 * to a node, then release the local reference so the scene keeps the object alive. Mounted effects
 * differ in that the map keeps the creator's reference until the effect is unmounted or the
 * background dies.
 */
#include "render/background/background.h"

#include <cstdio>
#include <string>

#include "app/app_alloc.h"
#include "app/frame_timer.h"
#include "framework/base/vo_debug.h"
#include "framework/file/vo_file_server.h"
#include "game/data_mgr.h"
#include "game/script_globals.h"
#include "render/background/background_mgr.h"
#include "render/background/movie_cri_proxy.h"
#include "render/background_game_calls.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/entity_node_binder.h"
#include "scenegfx/math/ka_matrix.h"
#include "script/constants/script_ex_param.h"
#include "sound/sound_mgr.h"
#include "vfx/effect/plix_effect.h"

namespace {

constexpr int32_t kLightSceneBg = 1;
constexpr int32_t kLightSceneChara = 2;
constexpr int32_t kLightSceneEtc = 4;
constexpr int32_t kSpecialSortGroup = 126;
constexpr const char* kDataFolderMount = "fsys+";

// The light scene of an id drawn apart from the others, or -1.
int32_t SpecialLightScene(int32_t id) {
    if (id == 1001 || id == 1002) return kLightSceneChara;
    if (id == 4021 || id == 4022) return kLightSceneBg;
    return -1;
}

// A movie path as the game names it ("fs/sfd/..." or a path inside the data folder), resolved
// through the data folder's mount when the file server has it; absolute paths and runs without
// the mount keep the path as given.
std::string MountedMoviePath(const std::string& path) {
    VoFileServer* server = VoFileServerGet();
    if (path.empty() || path[0] == '/' || server == nullptr || server->FindAssign(kDataFolderMount) == nullptr)
        return path;
    std::string inside = path;
    // The mount already stands for the data folder, so a leading "fs/" in either case is cut:
    // "fs/sfd/x" becomes "sfd/x". The size test leaves a bare "fs/" as it is.
    if (inside.size() > 3 && (inside[0] == 'f' || inside[0] == 'F') && (inside[1] == 's' || inside[1] == 'S') &&
        (inside[2] == '/' || inside[2] == '\\'))
        inside.erase(0, 3);
    char* native = nullptr;
    if (VoFileServerMakePath(&native, kDataFolderMount, inside.c_str()) != 0 || native == nullptr) return path;
    // The copy has to be made before App_Free gives the buffer back.
    std::string resolved = native;
    App_Free(native);
    return resolved;
}

std::string BackgroundName(int32_t id) {
    char text[32];
    // The longest result is 11 letters, 11 characters for the lowest int32_t and the terminator,
    // 23 bytes in all.
    std::snprintf(text, sizeof text, "BACKGROUND_%d", id);
    return text;
}

}  // namespace

CBackground::CBackground(int32_t id, KaObject3D* model, int32_t ownsModel)
    : EntityObj(model, ownsModel, BackgroundName(id).c_str()), m_Id(id) {
    SetLayerOverride(1, kBackgroundSortGroup);
    SetFloatOverride(1, kBackgroundLodBias);
}

CBackground::~CBackground() {
    for (auto& [handle, object] : m_Mounted) object->Release();
    m_Mounted.clear();
}

void CBackground::Draw() {
    if (BackgroundMgr_IsDrawEnabled() == 0) return;
    // Id 1001 draws with light scene 2 and id 4021 with light scene 1, both in group 126; other
    // ids give -1 and go straight to the base draw.
    const int32_t special = SpecialLightScene(m_Id);
    if (special >= 0) {
        SetLightScene(special);
        SetLayerOverride(1, kSpecialSortGroup);
    }
    EntityObj::Draw();
    if (special >= 0) {
        SetLightScene(kLightSceneEtc);
        SetLayerOverride(0, GetLayerOverrideValue());
    }
}

void CBackground::PostDraw() {
    EntityObj::PostDraw();
}

SceneObj* CBackground::GetMountedObject(int32_t handle) const {
    const auto it = m_Mounted.find(handle);
    return it != m_Mounted.end() ? it->second : nullptr;
}

int32_t CBackground::CallProc(int32_t procedure) {
    switch (procedure) {
    case 0:
        if (m_Movie != nullptr) {
            m_Movie->GetPlayer()->Resume();
        } else {
            // This can return without making a movie (no string, a refused path, no node). m_Movie
            // then stays null, and the next procedure 0 tries again.
            StartMovie();
        }
        break;
    case 1:
        if (m_Movie != nullptr) m_Movie->GetPlayer()->Pause();
        break;
    case 2:
        if (m_Movie != nullptr) m_Movie->GetPlayer()->Resume();
        break;
    default:
        break;
    }
    return 0;
}

// The number of extra parameters picks the mode. With none, the global path plays looped at volume
// 0 on surface 0. A first parameter replaces the path, plays it once and uses the sound manager's
// volume; a second one chooses the surface.
void CBackground::StartMovie() {
    std::string path = g_BackgroundMoviePath != nullptr ? g_BackgroundMoviePath : "";
    int32_t loop = 1;
    float volume = 0.0f;
    int32_t surface = 0;
    const int32_t extra = GetScriptExParamNum();
    if (extra >= 1) {
        if (!GetExParamString(1, &path)) return;
        if (!IsBackgroundMoviePathAllowed(path)) {
            VoPrintf("[Background]Error: movie path \"%s\" refused (a relative path inside the game folder is "
                     "expected)\n",
                     path.c_str());
            return;
        }
        loop = 0;
        volume = SoundMgr_GetVolumeScale();
    }
    if (extra >= 2) surface = GetScriptExParam(2);
    SceneNode* node = GetNode();
    // Tested before the movie is created, so this return has nothing to release.
    if (node == nullptr) return;
    MovieCRIProxy* movie = NewMovieCRIProxy(MountedMoviePath(path).c_str(), loop);
    MovieTexturePlayer* player = movie->GetPlayer();
    if (KaTextureSurface* texture = player->GetTexture()) SetTextureSurface(surface, SurfaceRef(texture));
    player->SetVolume(volume);
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    auto* movieNode = new SceneNode(node, identity);
    movieNode->Attach(movie);
    movieNode->Release();
    // m_Movie takes no reference of its own; after the release below, the movie's scene node is
    // what keeps it alive.
    m_Movie = movie;
    movie->Release();
}

int32_t CBackground::MountEffect(const BackgroundMountParams& p) {
    KaMatrix local;
    KaMatrixIdentity(&local);
    // Both calls build up the same matrix, and matrix products do not commute, so swapping them
    // would change where the effect sits.
    KaMatrixTranslateSelf(&local, &p.position);
    KaMatrixRotateXYZAngSelf(&local, p.rotation.x, p.rotation.y, p.rotation.z);
    auto* effect = new PlixEffect(0, DataMgr_GetCameraMotion(p.bank, p.index));
    effect->Start();
    effect->SetScale(KaVector{p.scale, p.scale, p.scale, 1.0f});
    effect->m_TimeScale = p.rate;
    if (p.sortGroup != -1) {
        effect->m_SortGroupOn = 1;
        effect->m_SortGroup = p.sortGroup;
    }
    // The casts are needed because the two branches have different pointer types and the
    // conditional wants a common one.
    effect->m_TimeScaler = p.realTime != 0 ? static_cast<const Speeder*>(SpeederNOGS::GetInstance())
                                           : static_cast<const Speeder*>(SpeederGS::Instance());
    // Without a node the effect is still started, stored and given a handle, but it is not
    // attached to the scene.
    if (GetNode() != nullptr) {
        auto* binder = new EntityNodeBinder(this, 0, local);
        binder->Attach(effect);
        binder->Release();
    }
    // Handles count up from 0 and leave gaps: after mounting 0 and 1 and unmounting 0, the next
    // handle is 2, so an old handle cannot reach a newer effect.
    const int32_t handle = m_NextHandle++;
    m_Mounted[handle] = effect;  // the creator's reference becomes the map's
    return handle;
}

void CBackground::UnmountEffect(int32_t handle) {
    const auto it = m_Mounted.find(handle);
    if (it == m_Mounted.end()) return;
    // The pointer is copied because erasing ends the iterator. The map's reference is released
    // last, which keeps the object valid during RemoveFromScene.
    SceneObj* object = it->second;
    m_Mounted.erase(it);
    object->RemoveFromScene();
    object->Release();
}

void CBackground::SetCheckInScreen(int32_t flag) {
    if (flag != 0) {
        SetViewTest(1, kBackgroundScreenNear, kBackgroundScreenFar);
    } else {
        // Switching the test off passes the current distances back, so they are kept.
        SetViewTest(0, GetViewTestNear(), GetViewTestFar());
    }
}

CBackground* NewBackground(int32_t id, KaObject3D* model, int32_t ownsModel, const KaVector& position,
                           const SceneNodeRotation& rotation) {
    const bool underCamera = GetScriptExParamNum() > 0 && GetScriptExParam(1) == 1;
    SceneNode* parent = underCamera ? SceneMgr_GetCameraNode() : SceneMgr_GetRootNode();
    // Nothing has been created at this point, so on null the model is untouched and still the
    // caller's, even with ownsModel set.
    if (parent == nullptr) return nullptr;
    auto* background = new CBackground(id, model, ownsModel);
    auto* node = new SceneNode(parent, position, rotation);
    node->Attach(background);
    node->Release();
    return background;
}

bool GetExParamString(int32_t n, std::string* out) {
    char name[32];
    std::snprintf(name, sizeof name, "EX_PARAM%d", n);
    return GetScriptGlobalString(name, out);
}

bool IsBackgroundMoviePathAllowed(const std::string& path) {
    if (path.empty() || path[0] == '/' || path[0] == '\\') return false;
    if (path.size() >= 2 && path[1] == ':') return false;
    size_t start = 0;
    // Walks the components between slashes of either kind. "a/../b" gives "a", then "..", and is
    // refused; "a..b" is one component and passes. A final component sets start to size + 1, which
    // ends the loop.
    while (start <= path.size()) {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string::npos) end = path.size();
        if (path.compare(start, end - start, "..") == 0 && end - start == 2) return false;
        start = end + 1;
    }
    return true;
}
