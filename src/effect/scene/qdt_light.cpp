/*
 * Feeds one environment light, or the ambient colour, from a scene node. The constructor checks
 * the record, obtains the light and copies the starting values to the tiny data. Update refreshes
 * the matrices, and Draw then writes colours, positions and tiny data into the light before
 * applying it. DrawPost disables directional and point lights again, while ambient and aimed kinds
 * keep what Draw set. The destructor gives the light back to the environment.
 */
#include "effect/scene/qdt_light.h"

#include "effect/core/draw/qmx_debug_draw.h"
#include "effect/core/essence/esc_material.h"
#include "effect/core/essence/esc_matrix.h"
#include "effect/core/qm_variant.h"
#include "effect/core/qmx_camera.h"
#include "effect/core/qmx_env.h"
#include "effect/scene/qdt_camera.h"
#include "effect/scene/qdt_group.h"
#include "effect/scene/qmx_matrix_look_at.h"
#include "effect/scene/qmx_quimbel_internal.h"

namespace {

// About 1 / 255, so a channel of 255 comes out at about 1.
constexpr float kLightChannelScale = 0.003921569f;
constexpr float kLightDebugLineWidth = 6.0f;
constexpr uint32_t kLightFrustumColour = 0xFFFFFFFFu;

// Elements 12 to 14 are the fourth row of the matrix, which holds the translation.
QmxVector LightTranslationOf(const float* matrix) {
    return {matrix[12], matrix[13], matrix[14], 0.0f};
}

// Uses the environment without a null test; Draw makes that test before it calls the methods that
// come here.
void LightSetIdentityWorld() {
    QmxMatrix identity;
    qmx::scene::SetIdentity(&identity);
    g_QmxEnv->SetWorldMatrix(&identity);
}

// The environment light type of kinds 1 to 3; -1 for any other kind.
int32_t LightTypeOfKind(int32_t kind) {
    switch (kind) {
        case QMX_LIGHT_KIND_DIRECTIONAL: return QMX_LIGHT_DIRECTIONAL;
        case QMX_LIGHT_KIND_POINT: return QMX_LIGHT_POINT;
        case QMX_LIGHT_KIND_AIMED: return QMX_LIGHT_VIEW;
        default: return -1;
    }
}

}  // namespace

// The input has alpha in its top byte while the output has it last: 0x80FF0000 becomes about (1,
// 0, 0, 0.5).
void QmxColorToFloats(uint32_t argb, float* rgba) {
    rgba[0] = static_cast<float>((argb >> 16) & 0xFF) * kLightChannelScale;
    rgba[1] = static_cast<float>((argb >> 8) & 0xFF) * kLightChannelScale;
    rgba[2] = static_cast<float>(argb & 0xFF) * kLightChannelScale;
    rgba[3] = static_cast<float>((argb >> 24) & 0xFF) * kLightChannelScale;
}

QdtLight::QdtLight(QmxQuimbel* parent, QmxQdtDataControl* control, const QmxNodeRecord* record,
                   const QmxMakeParams* parameters)
    : QdtEnvironmentNode(parent, control, record, parameters) {
    if (!TakeBuffers(true, QMX_LIGHT_TINY_COUNT)) return;
    m_Colour1 = static_cast<EscMaterial*>(FindEssence(EscMaterial::kTypeId, 0));
    m_Colour2 = static_cast<EscMaterial*>(FindEssence(EscMaterial::kTypeId, 1));
    // Both matrices are optional: a missing one leaves its pointer null, and Update and DrawAimed
    // test for that.
    if (auto* position = static_cast<EscMatrix*>(FindEssence(EscMatrix::kTypeId, 1))) m_PositionMatrix = position->GetMatrix();
    if (auto* aim = static_cast<EscMatrix*>(FindEssence(EscMatrix::kTypeId, 2))) m_AimMatrix = aim->GetMatrix();
    m_Info = reinterpret_cast<const _qdtLightInfo*>(QmxQdtTypeRecord(this, sizeof(_qdtLightInfo)));
    if (m_Info == nullptr || m_Info->kind < QMX_LIGHT_KIND_AMBIENT || m_Info->kind > QMX_LIGHT_KIND_AIMED) {
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    // The draw reads colour 1 for kinds 0 to 2 and colour 2 for kinds 1 and 2.
    const int32_t kind = m_Info->kind;
    // SetColoursAndIntensity and the ambient draw use the colours without a null test, so a record
    // lacking one it needs has to fail here.
    if ((kind <= QMX_LIGHT_KIND_POINT && m_Colour1 == nullptr) ||
        ((kind == QMX_LIGHT_KIND_DIRECTIONAL || kind == QMX_LIGHT_KIND_POINT) && m_Colour2 == nullptr)) {
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    // An ambient node takes no light, so m_Light stays null for it and DrawPost and the destructor
    // pass it by.
    if (kind > QMX_LIGHT_KIND_AMBIENT) {
        if (g_QmxEnv != nullptr) {
            m_Light = m_Info->lightIndex < 0 ? g_QmxEnv->FindFreeLight() : g_QmxEnv->GetLight(m_Info->lightIndex);
        }
        if (m_Light == nullptr) {
            AddFlags(QMX_FLAG_FAILED);
            return;
        }
        m_Light->enabled = 1;
        m_Light->type = LightTypeOfKind(kind);
    }
    // The record gives only the starting values. The directional and point draws read the tiny
    // data each time, so a slot changed later shows at the next draw.
    QmVariant* tiny = GetTinyData();
    tiny[0].SetFloat(m_Info->intensity);
    tiny[1].SetFloat(m_Info->innerRange);
    tiny[2].SetFloat(m_Info->outerRange);
}

QdtLight::~QdtLight() {
    // The environment may already be gone when the node is destroyed; then there is nothing to
    // hand the light back to.
    if (m_Light != nullptr && g_QmxEnv != nullptr) g_QmxEnv->ReleaseLight(m_Light, 0);
}

QmxQuimbel* QdtLight::Create(QmxQuimbel* parent, QmxQdtDataControl* control, const void* record,
                             const void* parameters) {
    return new QdtLight(parent, control, static_cast<const QmxNodeRecord*>(record),
                        static_cast<const QmxMakeParams*>(parameters));
}

void QdtLight::Update(QmxQuimbel*) {
    if (IsFailed()) return;
    ComputeWorldMatrix();
    // The position and aim matrices restart from identity on each update, before the momentums are
    // applied, so nothing carries over from the update before.
    if (m_PositionMatrix != nullptr) qmx::scene::SetIdentity(reinterpret_cast<QmxMatrix*>(m_PositionMatrix));
    if (m_AimMatrix != nullptr) qmx::scene::SetIdentity(reinterpret_cast<QmxMatrix*>(m_AimMatrix));
    ApplyMomentums();
}

// Needs both colours and a light, which the constructor guarantees for the directional and point
// kinds, the only ones that call this.
void QdtLight::SetColoursAndIntensity() {
    QmxColorToFloats(m_Colour1->GetColor(), m_Light->color);
    QmxColorToFloats(m_Colour2->GetColor(), m_Light->secondColor);
    m_Light->intensity = GetTinyData()[0].GetFloat();
}

void QdtLight::Draw(QmxQuimbel*, QmxQuimbelSortManager*, int32_t) {
    if (IsFailed() || g_QmxEnv == nullptr) return;
    switch (m_Info->kind) {
        case QMX_LIGHT_KIND_AMBIENT: {
            float rgba[4];
            QmxColorToFloats(m_Colour1->GetColor(), rgba);
            g_QmxEnv->SetAmbient(rgba[0], rgba[1], rgba[2], rgba[3]);
            break;
        }
        case QMX_LIGHT_KIND_DIRECTIONAL: DrawDirectional(); break;
        case QMX_LIGHT_KIND_POINT: DrawPoint(); break;
        // The constructor lets only kinds 0 to 3 through, so the default case is the aimed light.
        default: DrawAimed(); break;
    }
}

void QdtLight::DrawDirectional() {
    // DrawPost cleared this after the previous draw, so it has to be set again before the light is
    // applied.
    m_Light->enabled = 1;
    // The direction is the node's translation seen from the origin, scaled to length 1: a node at
    // (0, -5, 0) shines along (0, -1, 0). Its rotation plays no part.
    const QmxVector d = qmx::NormalizedUnlessZeroOrUnit(LightTranslationOf(&GetWorldMatrix()->m[0][0]));
    qmx::StoreXyz(&m_Light->direction, d);
    SetColoursAndIntensity();
    QmxApplyLight(m_Light);
    if (!IsDebug()) return;
    LightSetIdentityWorld();
    // The debug line lies on the side the light comes from: for direction (0, -1, 0) it runs from
    // y 50 down to y 40. A second line, moved 2 along x, shows colour 2.
    QmxVector from = qmx::Scale(d, -50.0f);
    QmxVector to = qmx::Scale(d, -40.0f);
    g_QmxEnv->SetDebugColor(m_Colour1->GetColor());
    QmxDrawLine(&from, &to, kLightDebugLineWidth);
    from.x += 2.0f;
    to.x += 2.0f;
    g_QmxEnv->SetDebugColor(m_Colour2->GetColor());
    QmxDrawLine(&from, &to, kLightDebugLineWidth);
}

void QdtLight::DrawPoint() {
    m_Light->enabled = 1;
    qmx::StoreXyz(&m_Light->position, LightTranslationOf(&GetWorldMatrix()->m[0][0]));
    SetColoursAndIntensity();
    m_Light->rangeStart = GetTinyData()[1].GetFloat();
    m_Light->rangeEnd = GetTinyData()[2].GetFloat();
    QmxApplyPointLight(m_Light);
    if (!IsDebug()) return;
    // The spheres have no position of their own, so the node's world matrix places them; identity
    // is put back afterwards.
    g_QmxEnv->SetWorldMatrix(GetWorldMatrix());
    QmxDrawSphere(m_Light->rangeStart, 32);
    QmxDrawSphere(m_Light->rangeEnd, 16);
    LightSetIdentityWorld();
}

void QdtLight::DrawAimed() {
    m_Light->enabled = 1;
    const QmxVector world = LightTranslationOf(&GetWorldMatrix()->m[0][0]);
    const QmxVector position = m_PositionMatrix != nullptr ? LightTranslationOf(m_PositionMatrix)
                                                           : qmx::NormalizedUnlessZeroOrUnit(m_Light->position);
    const QmxVector aim = m_AimMatrix != nullptr ? LightTranslationOf(m_AimMatrix)
                                                 : qmx::NormalizedUnlessZeroOrUnit(m_Light->target);
    // Only the node's translation is added, so its rotation and scale do not move the two points:
    // (0, 1, 0) under a node at (5, 0, 0) becomes (5, 1, 0).
    qmx::StoreXyz(&m_Light->position, qmx::Add(position, world));
    qmx::StoreXyz(&m_Light->target, qmx::Add(aim, world));
    // An aimed light passes on only its two points. Colours, intensity and ranges are zeroed,
    // which is why the constructor asks for no colour for this kind.
    for (int32_t c = 0; c < 4; ++c) m_Light->color[c] = m_Light->secondColor[c] = 0.0f;
    m_Light->intensity = 0.0f;
    m_Light->rangeStart = 0.0f;
    m_Light->rangeEnd = 0.0f;
    QmxApplyAimedLight(m_Light);
    if (!IsDebug()) return;
    const float* spheres[2] = {m_PositionMatrix, m_AimMatrix};
    for (const float* matrix : spheres) {
        if (matrix == nullptr) continue;
        g_QmxEnv->SetWorldMatrix(reinterpret_cast<const QmxMatrix*>(matrix));
        QmxDrawSphere(1.0f, 32);
    }
    LightSetIdentityWorld();
    const QmxVector up = {0.0f, 1.0f, 0.0f, 0.0f};
    QmxMatrix view;
    // The debug frustum looks from the light's position to its target and borrows field of view
    // and aspect from the current camera when there is one.
    QmxMatrixLookAt(&view, &m_Light->position, &m_Light->target, &up);
    const QmxCameraRecord* camera = g_QmxEnv->GetCamera();
    QmxDrawNodeFrustum(&view, kLightFrustumColour, camera != nullptr ? camera->m_FieldOfView : 0,
                       camera != nullptr ? camera->m_Aspect : 1.0f, 1.0f, 100.0f);
}

// Only the enabled field changes, and the light must be applied again for that to take effect. The
// other values stay in it for the next draw.
void QdtLight::DrawPost(QmxQuimbel*, QmxQuimbelSortManager*, int32_t) {
    if (IsFailed() || m_Light == nullptr) return;
    if (m_Info->kind == QMX_LIGHT_KIND_DIRECTIONAL) {
        m_Light->enabled = 0;
        QmxApplyLight(m_Light);
    } else if (m_Info->kind == QMX_LIGHT_KIND_POINT) {
        m_Light->enabled = 0;
        QmxApplyPointLight(m_Light);
    }
}
