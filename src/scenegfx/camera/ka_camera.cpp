/*
 * Keeps a camera as position, target and up vector in one heap record and derives the view matrix
 * from them on demand. Setters write the library data and mark the view dirty; the next matrix
 * read rebuilds it. Rolls, rotations and evaluated motions are first converted by the library into
 * the target-and-up form. Accessors use the record without testing it, so construction must have
 * succeeded before they are called.
 */
#include "scenegfx/camera/ka_camera.h"

#include <cstring>
#include <new>

#include "scenegfx/camera/ka_camera_motion.h"
#include "scenegfx/container/ka_xw_container.h"
#include "scenegfx/ka_report_error.h"
#include "scenegfx/math/ka_math_scalar.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_quat.h"
#include "scenegfx/math/ka_vector.h"
#include "xw/camera/xw_camera_motion.h"
#include "xw/math/xw_matrix.h"

namespace {

// Sets w to 1, so the result transforms as a point and picks up a matrix's translation.
KaVector CameraVec(const XwVector3& v) { return {v.x, v.y, v.z, 1.0f}; }

// Relies on both matrix types having the same layout.
XwMatrix* AsXw(KaMatrix* m) { return reinterpret_cast<XwMatrix*>(m); }

}  // namespace

KaCamera::KaCamera() : KaContainer(nullptr) { InitRecord(); }

KaCamera::KaCamera(const void* data) : KaContainer(data) {
    InitRecord();
    LoadFromContainer(false, GetDataBlock() != nullptr ? DataBlockSize(GetDataBlock()) : 0);
}

// A size beyond 32 bits is passed on as 0 rather than cut down: 0x100000010 would otherwise be
// taken for 16.
KaCamera::KaCamera(const void* data, size_t size)
    : KaContainer(data, size <= UINT32_MAX ? DataBlockSizeChecked(data, static_cast<uint32_t>(size)) : 0) {
    InitRecord();
    LoadFromContainer(true, GetDataBlock() != nullptr ? DataBlockSize(GetDataBlock()) : 0);
}

KaCamera::KaCamera(const KaVector* position, const KaVector* target, int32_t roll) : KaContainer(nullptr) {
    InitRecord();
    if (m_Record == nullptr) return;
    // Roll goes last because its conversion to an up vector uses the stored position and target.
    SetPosition(position);
    SetTarget(target);
    SetRoll(roll);
}

// The ready flag follows the record: InitRecord sets it after allocating, and LoadFromContainer
// clears it when it deletes the record.
KaCamera::~KaCamera() {
    if (IsReady()) delete m_Record;
}

void KaCamera::InitRecord() {
    // A failed base container leaves the record null, which the loading constructors' later steps
    // test for.
    if (IsFailed()) return;
    m_Record = new (std::nothrow) KaCameraRecord();
    if (m_Record == nullptr) {
        KaReportError(3, 75);
        AddFlags(VO_FLAG_FAILED);
        return;
    }
    KaCameraRecord& r = *m_Record;
    r.kind = XW_CAMERA_TARGET_UP;
    // Points into the record itself, so a bytewise copy of the record would still refer to the old
    // one's data.
    r.data = &r.cameraData;
    XwCameraCommon& c = r.cameraData.m_Common;
    c.m_Fovy = KA_CAMERA_DEFAULT_FOVY;
    c.m_Aspect = 4.0f / 3.0f;
    c.m_Near = 1.0f;
    c.m_Far = 60000.0f;
    c.m_Position = {0.0f, 0.0f, 0.0f};
    r.cameraData.m_Target = {0.0f, 0.0f, 1.0f};
    r.cameraData.m_Up = {0.0f, 1.0f, 0.0f};
    // Needs the position and target above, since it recomputes the up vector from them.
    SetRoll(0);
    Refresh(&r.position, c.m_Position);
    Refresh(&r.target, r.cameraData.m_Target);
    Refresh(&r.up, r.cameraData.m_Up);
    r.dirty = 1;
    AddFlags(VO_FLAG_READY);
}

void KaCamera::LoadFromContainer(bool checked, size_t blockSize) {
    if (m_Record == nullptr) return;
    void* block = GetDataBlock();
    void* camera = nullptr;
    bool found = false;
    if (block != nullptr) {
        // The checked search must succeed and its result must also pass the block test. The
        // unchecked search is judged only by the pointer it leaves, which is why that starts as
        // null.
        if (checked) found = KaXwFindCameraChecked(&camera, nullptr, block, blockSize) != 0 &&
                             KaCameraRecordInBlock(camera, block, blockSize);
        else found = (KaXwFindCamera(&camera, nullptr, block), camera != nullptr);
    }
    if (!found) {
        KaReportError(3, 75);
        // Failure drops the default record too, so a camera that could not be loaded does not pass
        // for a usable default one.
        delete m_Record;
        m_Record = nullptr;
        ClearFlags(VO_FLAG_READY);
        AddFlags(VO_FLAG_FAILED);
        return;
    }
    const auto* record = static_cast<const XwCameraRecord*>(camera);
    SetFromCameraData(record->m_Type, record->m_Data.get());
}

void KaCamera::Refresh(KaVector* copy, const XwVector3& value) { *copy = CameraVec(value); }

// The pointer leads into the record, so its contents change with a later rebuild or
// MultiplyMotion.
const KaMatrix* KaCamera::GetViewMatrixPtr() {
    KaCameraRecord& r = *m_Record;
    if (r.dirty) {
        xwCameraViewMatrixOf(AsXw(&r.view), r.kind, r.data);
        r.dirty = 0;
    }
    return &r.view;
}

void KaCamera::GetViewMatrix(KaMatrix* out) { *out = *GetViewMatrixPtr(); }

// Copies again on each call, so changes the library made directly to the camera data are seen. The
// pointer stays the same and later reads or setters overwrite what it shows.
const KaVector* KaCamera::GetPositionPtr() {
    Refresh(&m_Record->position, m_Record->cameraData.m_Common.m_Position);
    return &m_Record->position;
}

const KaVector* KaCamera::GetTargetPtr() {
    Refresh(&m_Record->target, m_Record->cameraData.m_Target);
    return &m_Record->target;
}

const KaVector* KaCamera::GetUpVectorPtr() {
    Refresh(&m_Record->up, m_Record->cameraData.m_Up);
    return &m_Record->up;
}

void KaCamera::GetPosition(KaVector* out) { *out = *GetPositionPtr(); }
void KaCamera::GetTarget(KaVector* out) { *out = *GetTargetPtr(); }
void KaCamera::GetUpVector(KaVector* out) { *out = *GetUpVectorPtr(); }

// Gives the roll last set or accumulated; it is not worked out from the up vector, so
// SetUpVectorXYZ leaves it as it was.
int32_t KaCamera::GetRoll(int32_t* out) const {
    if (out != nullptr) *out = m_Record->roll;
    return m_Record->roll;
}

// Moves only this end: target, up vector and roll stay, so the viewing direction changes.
void KaCamera::SetPositionXYZ(float x, float y, float z) {
    m_Record->cameraData.m_Common.m_Position = {x, y, z};
    m_Record->dirty = 1;
    Refresh(&m_Record->position, m_Record->cameraData.m_Common.m_Position);
}

void KaCamera::SetTargetXYZ(float x, float y, float z) {
    m_Record->cameraData.m_Target = {x, y, z};
    m_Record->dirty = 1;
    Refresh(&m_Record->target, m_Record->cameraData.m_Target);
}

void KaCamera::SetUpVectorXYZ(float x, float y, float z) {
    m_Record->cameraData.m_Up = {x, y, z};
    m_Record->dirty = 1;
    Refresh(&m_Record->up, m_Record->cameraData.m_Up);
}

// Converts through tan(vertical / 2) = tan(horizontal / 2) / aspect. At 4:3, 90 degrees across
// gives atan(1 / 1.333) = 36.87, so about 73.74 degrees vertically. Set the aspect first, as a
// later change does not redo this.
void KaCamera::SetHorizontalFov(int32_t units) {
    SetFovy(2 * KaMathAtanAng(KaMathTanAng(units / 2) / GetAspect()));
}

// Sets an absolute roll: the current camera is rebuilt in the roll form and converted back, which
// replaces the up vector. The separate local keeps the conversion's input apart from the data it
// overwrites.
void KaCamera::SetRoll(int32_t roll) {
    XwCameraTargetRoll rolled;
    std::memcpy(&rolled.m_Common, &m_Record->cameraData.m_Common, sizeof rolled.m_Common);
    rolled.m_Target = m_Record->cameraData.m_Target;
    rolled.m_Roll = roll;
    xwSetupCameraFromDataOf(&m_Record->cameraData, XW_CAMERA_TARGET_ROLL, &rolled);
    m_Record->roll = roll;
    m_Record->dirty = 1;
}

void KaCamera::SetPositionTarget(const KaVector* position, const KaVector* target) {
    SetPosition(position);
    SetTarget(target);
}

void KaCamera::SetPositionTargetRoll(const KaVector* position, const KaVector* target, int32_t roll) {
    SetPositionTarget(position, target);
    SetRoll(roll);
}

void KaCamera::SetPositionRotation(const KaVector* position, const KaRotation* rotation, float distance) {
    // Must come first, because the aim is an offset from the stored position.
    SetPosition(position);
    AimByRotation(rotation, distance);
}

void KaCamera::SetPositionRotationRoll(const KaVector* position, const KaRotation* rotation, float distance,
                                       int32_t roll) {
    SetPositionRotation(position, rotation, distance);
    SetRoll(roll);
}

// Turns a point lying the given distance along +z and adds it to the position. Without rotation,
// position (1, 2, 3) and distance 10 give target (1, 2, 13). The up vector is not touched.
void KaCamera::AimByRotation(const KaRotation* rotation, float distance) {
    KaMatrix identity, turned;
    KaMatrixIdentity(&identity);
    KaMatrixRotateXYZAng(&turned, &identity, rotation->x, rotation->y, rotation->z);
    const KaVector ahead = {0.0f, 0.0f, distance, 1.0f};
    KaVector offset;
    KaVecTransformCoord(&offset, &turned, &ahead);
    const XwVector3& p = m_Record->cameraData.m_Common.m_Position;
    SetTargetXYZ(p.x + offset.x, p.y + offset.y, p.z + offset.z);
}

// Takes the position from the matrix's translation. The point ahead goes through the whole matrix,
// so its result already includes that translation and is the target itself, unlike in
// AimByRotation.
void KaCamera::AimFromMatrix(const KaMatrix* matrix, float distance) {
    SetPositionXYZ(matrix->m[12], matrix->m[13], matrix->m[14]);
    const KaVector ahead = {0.0f, 0.0f, distance, 1.0f};
    KaVector target;
    KaVecTransformCoord(&target, matrix, &ahead);
    SetTargetXYZ(target.x, target.y, target.z);
}

// The data must have the layout that belongs to the kind. Null data or an unlisted kind leaves the
// camera as it was, though the copies are still refreshed and the view marked dirty.
void KaCamera::SetFromCameraData(uint32_t kind, const void* data) {
    if (data != nullptr) {
        switch (kind) {
            case XW_CAMERA_TARGET_ROLL:
            case XW_CAMERA_TARGET_UP:
            case XW_CAMERA_TARGET_UP_POINT:
            case XW_CAMERA_ROTATION:
                xwSetupCameraFromDataOf(&m_Record->cameraData, kind, data);
                break;
            default:
                break;
        }
        // Only this form carries a roll; after the others the record keeps its previous value.
        if (kind == XW_CAMERA_TARGET_ROLL) {
            int32_t roll;
            std::memcpy(&roll, static_cast<const uint8_t*>(data) + offsetof(XwCameraTargetRoll, m_Roll), sizeof roll);
            m_Record->roll = roll;
        }
    }
    GetPositionPtr();
    GetTargetPtr();
    GetUpVectorPtr();
    m_Record->dirty = 1;
}

// Turns the line between the two ends about one of them: orbiting moves the position around the
// target, otherwise the target moves around the position. Pitch is applied first, then yaw, then
// roll.
void KaCamera::Turn(bool orbit, int32_t pitch, int32_t yaw, int32_t roll) {
    const KaVector p = *GetPositionPtr(), t = *GetTargetPtr(), u = *GetUpVectorPtr();
    KaVector d = orbit ? KaVector{p.x - t.x, p.y - t.y, p.z - t.z, 1.0f} : KaVector{t.x - p.x, t.y - p.y, t.z - p.z, 1.0f};
    auto rotate = [&d](const KaVector& axis, int32_t angle) {
        KaQuaternion q;
        KaMatrix m;
        KaQuatFromAxisAngle(&q, &axis, angle);
        KaQuatToMatrix(&m, &q);
        // The temporary keeps d from being overwritten while it is still being read.
        KaVector turned;
        KaVecTransformNormal(&turned, &m, &d);
        d = turned;
    };
    KaVector s;
    // Side axis for the pitch: with up (0, 1, 0) and d (0, 0, 1) it is (1, 0, 0).
    KaVecCross(&s, &u, &d);
    rotate(s, pitch);
    KaVector a;
    // Uses the already pitched d, so the yaw axis is perpendicular to the new direction; without
    // pitch the same example gives (0, 1, 0).
    KaVecCross(&a, &d, &s);
    rotate(a, yaw);
    if (orbit) SetPositionXYZ(t.x + d.x, t.y + d.y, t.z + d.z);
    else SetTargetXYZ(p.x + d.x, p.y + d.y, p.z + d.z);
    Roll(roll);
}

void KaCamera::RotateView(int32_t pitch, int32_t yaw, int32_t roll) { Turn(false, pitch, yaw, roll); }

void KaCamera::Orbit(int32_t pitch, int32_t yaw, int32_t roll) { Turn(true, pitch, yaw, roll); }

// Relative, unlike SetRoll: it turns the current up vector and adds to the stored roll without
// wrapping, so two calls with 1000 from 0 leave 2000.
void KaCamera::Roll(int32_t a) {
    xwCameraRoll(&m_Record->cameraData, a);
    m_Record->roll += a;
    m_Record->dirty = 1;
    GetUpVectorPtr();
}

// Moving both ends by the same amount keeps the viewing direction; moving one changes it.
void KaCamera::MoveWorld(float dx, float dy, float dz, int32_t movePosition, int32_t moveTarget) {
    const XwCameraTargetUp& c = m_Record->cameraData;
    if (movePosition) {
        const XwVector3& p = c.m_Common.m_Position;
        SetPositionXYZ(p.x + dx, p.y + dy, p.z + dz);
    }
    if (moveTarget) SetTargetXYZ(c.m_Target.x + dx, c.m_Target.y + dy, c.m_Target.z + dz);
}

void KaCamera::TruckLocal(float side, float up, float forward, int32_t movePosition, int32_t moveTarget) {
    // The library moves both ends of this copy, and only the requested ones are written back.
    XwCameraTargetUp copy = m_Record->cameraData;
    xwCameraTruck(&copy, side, up, forward);
    if (movePosition) SetPositionXYZ(copy.m_Common.m_Position.x, copy.m_Common.m_Position.y, copy.m_Common.m_Position.z);
    if (moveTarget) SetTargetXYZ(copy.m_Target.x, copy.m_Target.y, copy.m_Target.z);
}

int32_t KaCamera::ApplyMotion(KaCameraMotion* motion, int32_t keepAspect) {
    if (motion == nullptr || motion->GetCamera() == nullptr) return 1;
    // Saved beforehand because loading the evaluated camera replaces the aspect along with the
    // other common values.
    const float aspect = GetAspect();
    XwCameraCopy evaluated;
    xwEvalCameraMotion(&evaluated, motion->GetCamera(), motion->GetMotion(), motion->GetFrame());
    SetFromCameraData(evaluated.m_Record.m_Type, evaluated.m_Bytes);
    if (keepAspect) SetAspect(aspect);
    return 1;
}

// Combines the motion's view with the camera's own in the cached matrix only. Position, target and
// up vector stay unchanged, so the effect lasts until the next rebuild.
int32_t KaCamera::MultiplyMotion(KaCameraMotion* motion, float factor) {
    // Forces a fresh view, so repeated calls start from the camera itself instead of piling up.
    m_Record->dirty = 1;
    KaMatrix* view = const_cast<KaMatrix*>(GetViewMatrixPtr());
    if (motion == nullptr || motion->GetCamera() == nullptr) return 1;
    XwCameraCopy evaluated;
    xwEvalCameraMotion(&evaluated, motion->GetCamera(), motion->GetMotion(), motion->GetFrame());
    // Scales only the rotation form; other kinds are used at full strength. With factor 0.5,
    // position (10, 0, 4) becomes (5, 0, 2) and angle 101 becomes 50, as the cast drops the
    // fraction.
    if (factor != 1.0f && evaluated.m_Record.m_Type == XW_CAMERA_ROTATION) {
        XwCameraRotation r;
        std::memcpy(&r, evaluated.m_Bytes, sizeof r);
        r.m_Common.m_Position = {r.m_Common.m_Position.x * factor, r.m_Common.m_Position.y * factor,
                                 r.m_Common.m_Position.z * factor};
        for (int32_t& angle : r.m_Angles) angle = static_cast<int32_t>(static_cast<float>(angle) * factor);
        std::memcpy(evaluated.m_Bytes, &r, sizeof r);
    }
    XwMatrix m;
    xwMatrixIdentity(&m);
    xwCameraViewMatrixOf(&m, evaluated.m_Record.m_Type, evaluated.m_Bytes);
    xwMatrixMultiply(AsXw(view), AsXw(view), &m);
    // Marks the product as current, so the next read returns it instead of rebuilding over it.
    m_Record->dirty = 0;
    return 1;
}
