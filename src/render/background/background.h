// CBackground: a stage model placed by the stage script under an integer id, shown as an entity
// named "BACKGROUND_<id>". It can hold mounted effects (by handle) and a movie that plays into one
// of its texture surfaces.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "scene/entity/entity_obj.h"
#include "scenegfx/math/ka_math_types.h"
#include "scene/node/scene_node.h"

class KaObject3D;
class MovieCRIProxy;

inline constexpr int32_t kBackgroundSortGroup = 125;
inline constexpr float kBackgroundLodBias = -4.0f;
inline constexpr float kBackgroundScreenNear = 1.0f;
inline constexpr float kBackgroundScreenFar = 400.0f;

// What BackgroundMountPFB hands to a background.
struct BackgroundMountParams {
    int32_t bank = 0;
    int32_t index = 0;
    KaVector position{0.0f, 0.0f, 0.0f, 1.0f};
    SceneNodeRotation rotation;
    float scale = 1.0f;
    int32_t realTime = 0;
    float rate = 1.0f;
    int32_t sortGroup = -1;  // -1: none
};

class CBackground : public EntityObj {
public:
    CBackground(int32_t id, KaObject3D* model, int32_t ownsModel);
    // Releases the mounted objects.
    ~CBackground() override;

    // Draws nothing without the manager or while its draw flag is off; ids 1001, 1002, 4021 and
    // 4022 draw with their own light scene in sort group 126.
    void Draw() override;
    void PostDraw() override;
    virtual SceneObj* GetMountedObject(int32_t handle) const;

    // 1 pauses the movie, 2 resumes it, 0 starts it (resumes an existing one); returns 0.
    int32_t CallProc(int32_t procedure);
    // The new handle; handles are never reused.
    int32_t MountEffect(const BackgroundMountParams& params);
    void UnmountEffect(int32_t handle);
    void SetCheckInScreen(int32_t flag);

    int32_t GetId() const { return m_Id; }
    MovieCRIProxy* GetMovie() const { return m_Movie; }
    int32_t GetNextHandle() const { return m_NextHandle; }

private:
    void StartMovie();

    std::map<int32_t, SceneObj*> m_Mounted;
    int32_t m_NextHandle = 0;
    int32_t m_Id;
    MovieCRIProxy* m_Movie = nullptr;
};

// A background on a new node at the position with the rotation (16-bit angle units), under the
// scene root, or under the camera node when the script's first extra parameter is 1. The caller
// holds one reference, the node the other; null without the parent node.
CBackground* NewBackground(int32_t id, KaObject3D* model, int32_t ownsModel, const KaVector& position,
                           const SceneNodeRotation& rotation);


// "EX_PARAM<n>" as a string: false (after the script error) when it holds no string.
bool GetExParamString(int32_t n, std::string* out);
// A movie path from a script: relative, without a ".." component or a drive letter.
bool IsBackgroundMoviePathAllowed(const std::string& path);
