// The track-mark manager: a task keeping one strip per (owner, part, kind), aging them in
// unpaused frames and handing all of them to its renderer once per frame as one vertex array.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/task/ml_task.h"
#include "vfx/marks/track_list.h"

class TrackRenderer;

class TrackMgr : public MlTask {
public:
    explicit TrackMgr(MlTask* parent);
    ~TrackMgr() override;

    void Main() override;
    void Draw() override;

    void AddTrackPoint(int32_t owner, int32_t part, int32_t kind, const float left[3], const float right[3],
                       float width);
    void RemoveTracks(int32_t owner, int32_t part);
    void Reset();
    void BuildGeometry();

    const std::vector<std::unique_ptr<TrackList>>& GetLists() const { return m_Lists; }
    TrackRenderer* GetRenderer() const { return m_Renderer.get(); }

private:
    std::unique_ptr<TrackRenderer> m_Renderer;
    std::vector<std::unique_ptr<TrackList>> m_Lists;
};

extern TrackMgr* g_TrackMgr;

// The geometry of the last build: whole quads, at most what one draw carries.
const std::vector<TrackVertex>& TrackMgr_GetVertices();
const std::vector<uint16_t>& TrackMgr_GetIndices();

void TrackMgr_AddTrackPoint(int32_t owner, int32_t part, int32_t kind, const float left[3], const float right[3],
                            float width);
void TrackMgr_RemoveTracks(int32_t owner, int32_t part);
void TrackMgr_Reset();
