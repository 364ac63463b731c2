// The entity's drawing passes: PreDraw prepares the channels it draws in, Draw queues the object
// with the attribute overrides of each pass, PostDraw puts the channels back and casts shadows.
#include <cstring>

#include "render/light_mgr.h"
#include "render/render_channel_services.h"
#include "render/light/shadow_mgr.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scene/entity/entity_draw_hooks.h"
#include "scene/entity/entity_obj.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_vector.h"
#include "scenegfx/model/ka_object3d.h"

namespace {

constexpr int32_t kEntityMainChannel = 11;
constexpr int32_t kEntityChannel14 = 14;
constexpr int32_t kEntityChannel15 = 15;
constexpr int32_t kEntityChannel55 = 55;
constexpr uint32_t kEntityFlagDiffuse = 0x2u;
constexpr uint32_t kEntityFlagAlpha = 0x8u;
constexpr uint32_t kEntityFlagOverrideBit = 0x10u;
constexpr uint32_t kEntityFlagChannel55 = 0x80000000u;
constexpr uint32_t kEntityMaskHighlight = 0x8u;
constexpr uint32_t kEntityMaskLight = 0x10u;
constexpr uint32_t kEntityMaskCallback = 0x20u;
constexpr uint32_t kEntityMaskChannel14 = 0x40u;
constexpr uint16_t kEntityDefaultLayer = 127;

// The values double as save slots in m_SavedColor and m_SavedFlags, so passes prepared together do
// not overwrite one another's saved state.
enum EntityPass : int32_t { kEntityPassMain = 0, kEntityPass14 = 1, kEntityPass15 = 2 };

// Vector n of the environment's user parameters, when it has more than n.
void EntitySetUserVector(KaEnv* env, int32_t n, float x, float y, float z, float w) {
    // Vector n needs a count of at least n + 1: with 6 vectors, 5 is written and 6 is skipped.
    if (env->GetUserParamCount() <= n) return;
    float (*params)[4] = env->CopyUserParamsOnWrite();
    if (params == nullptr) return;
    params[n][0] = x;
    params[n][1] = y;
    params[n][2] = z;
    params[n][3] = w;
}

}  // namespace

void EntityObj::SetChannel55Pass(int32_t on, float x, float y, float z, float w) {
    m_Channel55Pass = on;
    m_Channel55Vector[0] = x;
    m_Channel55Vector[1] = y;
    m_Channel55Vector[2] = z;
    m_Channel55Vector[3] = w;
}

// Saves the channel's colour, alpha and flags in the given slot, then applies the entity's own and
// loads the parent matrix. RestoreChannel must follow with the same channel and slot.
void EntityObj::PrepareChannel(int32_t channel, int32_t saveSlot) {
    KaEnv* env = RenderChannel_Select(channel);
    if (env == nullptr) return;
    // The old values are copied out before CopyAttrOnWrite hands out the attributes for changing.
    const KaAttr* current = env->GetAttr();
    std::memcpy(m_SavedColor[saveSlot], current->overrideColour, sizeof current->overrideColour);
    m_SavedColor[saveSlot][3] = current->alphaOverride;
    m_SavedFlags[saveSlot] = current->flags0;
    KaAttr* attr = env->CopyAttrOnWrite();
    attr->ModifyFlags(~0u, 0u, kEntityFlagDiffuse, 0u);
    std::memcpy(attr->overrideColour, m_Color, sizeof m_Color);
    // At full alpha the override is left alone, so the entity does not gain the alpha flag.
    if (m_Alpha < 1.0f) {
        attr->ModifyFlags(~0u, 0u, kEntityFlagAlpha, 0u);
        attr->alphaOverride = m_Alpha;
    }
    // Pass 15 takes the depth-write hook in the same field the palette uses, so an entity's
    // palette does not apply there.
    if (saveSlot == kEntityPass15) {
        attr->materialHook = &EntityDepthWriteHook;
        attr->afterDrawHook = &EntityReturnOneHook;
    } else if (m_PaletteEnable != 0) {
        attr->materialHook = EntityPaletteHook(m_PaletteIndex);
        attr->afterDrawHook = &EntityPaletteRestoreHook;
    }
    KaMatrix parent;
    GetParentMatrix(&parent);
    env->LoadMatrix(&parent);
    if (m_Channel55Pass != 0) {
        // This changes the selected channel, but env still points to the channel being prepared,
        // so the hooks below go to the right one.
        if (KaEnv* extra = RenderChannel_Select(kEntityChannel55)) extra->LoadMatrix(&parent);
    }
    if (m_AttrHook3 != nullptr || m_AttrHook4 != nullptr) {
        KaAttr* hooks = env->CopyAttrOnWrite();
        if (m_AttrHook3 != nullptr) hooks->beginHook = m_AttrHook3;
        if (m_AttrHook4 != nullptr) hooks->passHook = m_AttrHook4;
    }
}

// Puts back the saved colour, alpha and flags. The four hooks and flags1 are not saved by
// PrepareChannel; they are simply cleared.
void EntityObj::RestoreChannel(int32_t channel, int32_t saveSlot) {
    KaEnv* env = RenderChannel_Select(channel);
    if (env == nullptr) return;
    KaAttr* attr = env->CopyAttrOnWrite();
    attr->flags0 = m_SavedFlags[saveSlot];
    attr->flags1 = 0;
    std::memcpy(attr->overrideColour, m_SavedColor[saveSlot], sizeof attr->overrideColour);
    attr->alphaOverride = m_SavedColor[saveSlot][3];
    attr->materialHook = nullptr;
    attr->afterDrawHook = nullptr;
    attr->beginHook = nullptr;
    attr->passHook = nullptr;
}

// Queues the object once in the given channel. The overrides are written to the channel's
// attributes just before the draw and taken back after it, so the next entity in this channel does
// not inherit them.
void EntityObj::DrawPass(int32_t channel, int32_t pass) {
    KaEnv* env = RenderChannel_Select(channel);
    if (env == nullptr || m_Object == nullptr) return;
    // Written as a negation so that a NaN alpha is skipped too.
    if (m_Visible == 0 || !(m_Alpha > 0.0f) || m_NodeMatricesReady == 0) return;
    uint32_t mask = 0;
    // Pass 15 has its own highlight switch; the other passes follow the counter.
    const bool highlight = pass == kEntityPass15 ? m_Channel15Highlight != 0 : m_HighlightCount > 0;
    if (highlight) {
        mask = kEntityMaskHighlight;
        EntitySetUserVector(env, 5, m_HighlightColor[0], m_HighlightColor[1], m_HighlightColor[2], 0.0f);
    }
    if (m_LightParamsFlag != 0) {
        mask |= kEntityMaskLight;
        float d[4];
        LightMgr_GetLightDirection(d);
        KaMatrix view;
        // Without a camera matrix the light direction is passed on unturned.
        if (CamCtrlMgr_GetViewMatrix(&view) == 0) KaMatrixIdentity(&view);
        const KaVector direction{d[0], d[1], d[2], d[3]};
        KaVector turned{};
        KaVecTransformNormal(&turned, &view, &direction);
        EntitySetUserVector(env, 6, turned.x, turned.y, turned.z, 0.0f);
        float a[3];
        float b[3];
        LightMgr_GetLightParamA(a);
        LightMgr_GetLightParamB(b);
        EntitySetUserVector(env, 7, a[0], a[1], a[2], 0.0f);
        EntitySetUserVector(env, 8, b[0], b[1], b[2], 0.0f);
    }
    // The mask tells the draw which extras are on. Highlight and light together give 0x18, and
    // pass 14 adds 0x40 for 0x58.
    const uint32_t rememberedMask = env->GetAttr()->userByte;
    // Bits 0x1 and 0x4 of the draw flags choose receiving from shadow maps 0 and 1; bits 0x2 and
    // 0x8, read in CastShadows, choose casting. Only the main pass receives.
    const bool receives = pass == kEntityPassMain && (m_DrawFlags & 0x5) != 0;
    if (receives) {
        ShadowMgr_ResetMap(0);
        ShadowMgr_ResetMap(1);
        if (m_DrawFlags & 0x1) ShadowMgr_SetMapActive(0, 1);
        if (m_DrawFlags & 0x4) ShadowMgr_SetMapActive(1, 1);
        ShadowMgr_BeginReceiver(env);
    }
    LightMgr_SetLightScene(m_LightScene);
    if (m_LayerOverride != 0) env->CopyAttrOnWrite()->layer = static_cast<uint16_t>(m_LayerOverrideValue);
    if (m_FloatOverride != 0) {
        // One member is enough for all passes, as the value is put back before this pass ends.
        m_SavedFloat = env->GetAttr()->lodBias;
        env->CopyAttrOnWrite()->lodBias = m_FloatOverrideValue;
    }
    if (m_FlagBitOverride != 0) env->CopyAttrOnWrite()->flags0 |= kEntityFlagOverrideBit;
    // The callback runs after the overrides are in place and before the mask is written, so a
    // userByte it sets would be overwritten.
    if (m_BeforeDraw != nullptr) {
        mask |= kEntityMaskCallback;
        m_BeforeDraw(channel);
    }
    env->CopyAttrOnWrite()->userByte = pass == kEntityPass14 ? (mask | kEntityMaskChannel14) : mask;
    m_Object->DrawWithMatrix(&m_EntityMatrix);
    if (m_AfterDraw != nullptr) m_AfterDraw(channel);
    if (receives) {
        ShadowMgr_EndReceiver(env);
        // Both maps are switched on again whatever this entity received from, since CastShadows
        // later asks whether a map is active.
        ShadowMgr_SetMapActive(0, 1);
        ShadowMgr_SetMapActive(1, 1);
    }
    // Runs once per entity, not again for passes 14 and 15.
    if (pass == kEntityPassMain) DrawExtraChannels();
    KaAttr* attr = env->CopyAttrOnWrite();
    attr->userByte = rememberedMask;
    // The layer goes to the fixed default of 127, unlike the float, which gets its saved value
    // back.
    if (m_LayerOverride != 0) attr->layer = kEntityDefaultLayer;
    if (m_FloatOverride != 0) attr->lodBias = m_SavedFloat;
    if (m_FlagBitOverride != 0) attr->flags0 &= ~kEntityFlagOverrideBit;
}

// Repeats the draw in channel 55 and in channels 0 and 1 where enabled. It uses m_Object
// unchecked, relying on DrawPass having tested it.
void EntityObj::DrawExtraChannels() {
    if (m_Channel55Pass != 0) {
        // The selected channel is remembered and selected again, so the caller continues with the
        // channel it had.
        const int32_t remembered = RenderChannel_GetCurrentIndex();
        if (KaEnv* extra = RenderChannel_Select(kEntityChannel55)) {
            extra->CopyAttrOnWrite()->flags0 |= kEntityFlagChannel55;
            EntitySetUserVector(extra, 2, m_Channel55Vector[0], m_Channel55Vector[1], m_Channel55Vector[2],
                                m_Channel55Vector[3]);
            m_Object->DrawWithMatrix(&m_EntityMatrix);
            // The flag and the user vector are cleared right after the draw, so that other objects
            // in channel 55 do not pick them up.
            extra->CopyAttrOnWrite()->flags0 &= ~kEntityFlagChannel55;
            EntitySetUserVector(extra, 2, 0.0f, 0.0f, 0.0f, 0.0f);
        }
        RenderChannel_Select(remembered);
    }
    for (int32_t channel : {0, 1}) {
        if ((channel == 0 ? m_DrawInChannel0 : m_DrawInChannel1) == 0) continue;
        const int32_t remembered = RenderChannel_GetCurrentIndex();
        if (RenderChannel_Select(channel) != nullptr) m_Object->DrawWithMatrix(&m_EntityMatrix);
        RenderChannel_Select(remembered);
    }
}

// Draws the object into the caster environments of the shadow maps it is listed for. An invisible
// entity can still cast when m_CastShadowWhenInvisible is set.
void EntityObj::CastShadows() {
    if (m_Object == nullptr || (m_Visible == 0 && m_CastShadowWhenInvisible == 0) || (m_DrawFlags & 0xA) == 0) return;
    KaMatrix parent;
    GetParentMatrix(&parent);
    struct CastList {
        int32_t flag;
        int32_t on;
    };
    // Draw flags of 0x2 alone reach map 0 only; 0xA reaches both, provided the list switches are
    // on and the maps active.
    const CastList lists[kShadowMapCount] = {{0x2, m_CastShadowList0}, {0x8, m_CastShadowList1}};
    for (int32_t map = 0; map < kShadowMapCount; ++map) {
        if ((m_DrawFlags & lists[map].flag) == 0 || lists[map].on == 0 || ShadowMgr_IsMapActive(map) == 0) continue;
        const int32_t count = ShadowMgr_GetMapCount(map);
        for (int32_t i = 0; i < count; ++i) {
            KaEnv* env = ShadowMgr_GetCasterEnv(map, i);
            if (env == nullptr) continue;
            // Caster environments belong to the shadow maps rather than to a channel, so each is
            // made current directly.
            KaSetCurrentEnv(env);
            env->LoadMatrix(&parent);
            ShadowMgr_BeginCaster(env);
            m_Object->DrawWithMatrix(&m_EntityMatrix);
            ShadowMgr_EndCaster(env);
        }
    }
}

// Must run before Draw and PostDraw, which reuse the view result stored here. The render channel
// and pass switches have to stay the same across the three calls, or a channel would be restored
// from a slot that was not saved.
void EntityObj::PreDraw() {
    if (m_ViewTestEnabled != 0) {
        m_ViewTestResult = IsInView() ? 1 : 0;
        if (m_ViewTestResult == 0) return;
    }
    PrepareChannel(m_RenderChannel, kEntityPassMain);
    // The additional passes exist only for entities drawn in the main channel.
    if (m_RenderChannel != kEntityMainChannel) return;
    if (m_Channel14Pass != 0) PrepareChannel(kEntityChannel14, kEntityPass14);
    if (m_Channel15Pass != 0) PrepareChannel(kEntityChannel15, kEntityPass15);
}

void EntityObj::Draw() {
    if (m_ViewTestEnabled != 0 && m_ViewTestResult == 0) return;
    DrawPass(m_RenderChannel, kEntityPassMain);
    if (m_RenderChannel != kEntityMainChannel) return;
    if (m_Channel14Pass != 0) DrawPass(kEntityChannel14, kEntityPass14);
    if (m_Channel15Pass != 0) DrawPass(kEntityChannel15, kEntityPass15);
}

void EntityObj::PostDraw() {
    // A culled entity had nothing saved in PreDraw, so restoring would write stale values. It also
    // casts no shadow.
    if (m_ViewTestEnabled != 0 && m_ViewTestResult == 0) return;
    RestoreChannel(m_RenderChannel, kEntityPassMain);
    CastShadows();
    if (m_RenderChannel != kEntityMainChannel) return;
    if (m_Channel14Pass != 0) RestoreChannel(kEntityChannel14, kEntityPass14);
    if (m_Channel15Pass != 0) RestoreChannel(kEntityChannel15, kEntityPass15);
}
