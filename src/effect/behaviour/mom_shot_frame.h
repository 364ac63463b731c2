// MomShotFrame (1005): plays the key tracks of a shot frame on a node. Each track takes a
// parameter record of the node's shot-frame essence and writes the animated value into one field
// of a target item of another essence; the node's work record, when it has a work essence, is
// applied as a transform and a colour. The records stay as loaded: the tracks' run-time state,
// their resolved event items and the links of event rows to tracks belong to the instance, and
// deleting it puts every bound field back to its value before binding.
//
// Record (QmxShotFrameRecord, qmx_key_track_records.h): 0 i32 track count   4 -> tracks (72 bytes)
#pragma once

#include <cstdint>
#include <vector>

#include "effect/behaviour/qmx_key_track.h"
#include "effect/behaviour/qmx_momentum.h"

class EscQdtWork;
class EscShotFrame;

class MomShotFrame : public QmxMomentum {
public:
    static constexpr uint32_t kTypeId = 1005;

    MomShotFrame(QmxQuimbel* node, const void* record, QmxEssence** essences, int32_t essenceCount);
    ~MomShotFrame() override;

    uint32_t GetType() override { return kTypeId; }
    void Apply(QmxQuimbel* node, QmxMatrix* matrix, int32_t* flag) override;

    int32_t GetTrackCount() const { return static_cast<int32_t>(m_Tracks.size()); }
    const QmxKeyTrack* GetTrack(int32_t i) const;

private:
    void BindTrack(QmxKeyTrack* track);
    void Prepare();
    void LinkTransitions();
    QmxKeyTrack* FindTrack(const QmxItemRef& target, const QmxItemRef& parameters);
    void ApplyWork(QmxQuimbel* node, QmxMatrix* matrix, int32_t* flag);

    const QmxShotFrameRecord* m_ShotFrame = nullptr;
    QmxQuimbel* m_Node;
    EscShotFrame* m_Frames = nullptr;
    EscQdtWork* m_Work = nullptr;
    bool m_Prepared = false;
    std::vector<QmxKeyTrack> m_Tracks;
    QmxKeyTrackSet m_Set;
};
