/*
 * Builds and tears down the global environment and carries the state that drawing code shares
 * through it. Opening settles the heap roles before the environment is made, and closing releases
 * them after it is deleted, so its matrix and light buffers live wholly between the two. Lights
 * are plain records here; the free functions near the end send them to the device and, for slots
 * the graphics library has, to that library as well. Remote input moves from the link's receive
 * buffer into fields that the getters read later.
 */
#include "effect/core/qmx_env.h"

#include <cstdio>
#include <cstring>

#include "effect/core/qm_string.h"
#include "effect/core/qm_variant.h"
#include "effect/core/qmx_buffer_heap.h"
#include "effect/core/qmx_camera.h"
#include "effect/core/qmx_file.h"
#include "effect/core/qmx_font_server.h"
#include "effect/core/qmx_heap.h"
#include "effect/core/qmx_math.h"
#include "effect/core/qmx_message_buffer.h"
#include "effect/core/qmx_polynomial.h"
#include "effect/core/draw/qmx_directx_device.h"
#include "xw/shader/xw_lights.h"

QmxEnv* g_QmxEnv = nullptr;

namespace {

constexpr QmxMatrix kIdentity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

// Shift-JIS text: "a {Param1} numbered node / behaviour / essence that does not exist was called".
constexpr const char* kReportTemplates[3] = {
    "\x91\xB6\x8D\xDD\x82\xB5\x82\xC8\x82\xA2 {Param1} \x94\xD4\x82\xCC\x83N\x83"
    "C\x83\x93\x83x\x83\x8B\x82\xAA\x8C\xC4\x82\xD1\x8Fo\x82\xB3\x82\xEA\x82\xDC\x82\xB5\x82\xBD\x81"
    "B",
    "\x91\xB6\x8D\xDD\x82\xB5\x82\xC8\x82\xA2 {Param1} \x94\xD4\x82\xCC\x83\x82\x81[\x83\x81\x83\x93\x83^\x83\x80"
    "\x82\xAA\x8C\xC4\x82\xD1\x8Fo\x82\xB3\x82\xEA\x82\xDC\x82\xB5\x82\xBD\x81"
    "B",
    "\x91\xB6\x8D\xDD\x82\xB5\x82\xC8\x82\xA2 {Param1} \x94\xD4\x82\xCC\x83G\x83"
    "b\x83Z\x83\x93\x83X\x82\xAA\x8C\xC4\x82\xD1\x8Fo\x82\xB3\x82\xEA\x82\xDC\x82\xB5\x82\xBD\x81"
    "B",
};

// Kept apart from the pointer because g_QmxEnv can be null while the runtime is open; testing the
// pointer instead would let a second opening make another environment.
bool g_EnvOpened = false;
// The environment the opening made: the current one may have moved to another environment since
// (a render environment's draw pass makes its own current and clears the pointer when it goes).
QmxEnv* g_OpenedEnv = nullptr;

}  // namespace

// Takes one block for all levels. A depth of zero or less, or a failed allocation, leaves the
// stack flagged as failed with a null top, and Push and Pop then return null.
_qmxMatrixStack::_qmxMatrixStack(int32_t depth) {
    SetTag(QMX_TAG_MATRIX_STACK);
    // The depth is tested first because a negative one, converted to uint64_t in the product,
    // would ask for a huge block.
    if (depth > 0) m_Matrices = static_cast<QmxMatrix*>(qmx::BufferAlloc(uint64_t{sizeof(QmxMatrix)} * depth));
    if (m_Matrices == nullptr) {
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    m_Depth = depth;
    m_Matrices[0] = kIdentity;
    m_Top = m_Matrices;
}

_qmxMatrixStack::~_qmxMatrixStack() {
    qmx::BufferFree(m_Matrices);
}

QmxMatrix* _qmxMatrixStack::Push() {
    // Slot 0 holds the base matrix, so a depth of 64 allows 63 pushes and the 64th returns null. A
    // refused push moves nothing, so a caller must not pop for it.
    if (IsFailed() || m_PushCount >= m_Depth - 1) return nullptr;
    // The new level starts as a copy of its parent, so a caller can multiply its own transform
    // straight into the returned matrix.
    m_Top[1] = m_Top[0];
    ++m_Top;
    ++m_PushCount;
    return m_Top;
}

// Returns the matrix uncovered by the pop, not the one removed.
QmxMatrix* _qmxMatrixStack::Pop() {
    if (IsFailed() || m_PushCount <= 0) return nullptr;
    --m_Top;
    --m_PushCount;
    return m_Top;
}

// A missing part does not stop construction: the rest is still made and the object is flagged as
// failed, so callers must test IsFailed. A light count of zero or less leaves m_Lights null and
// therefore also counts as failure.
QmxEnv::QmxEnv(int32_t matrixDepth, int32_t lightCount) : m_LightCount(lightCount) {
    SetTag(QMX_TAG_ENV);
    // Only a negative depth selects the default. Zero is passed on and gives a stack that is
    // itself failed, in which case GetMatrixTop falls back to m_WorldMatrix.
    m_MatrixStack = new _qmxMatrixStack(matrixDepth < 0 ? QMX_DEFAULT_MATRIX_DEPTH : matrixDepth);
    m_WorldMatrix = kIdentity;
    m_CameraStack = new _qmxCameraStack(8);
    // The current camera is borrowed from the camera stack, which is why the destructor deletes
    // only the stack.
    if (m_CameraStack != nullptr) m_CurrentCamera = m_CameraStack->GetCurrent();
    m_ViewMatrix = kIdentity;
    // Stays all zero, not identity, until a camera's matrices are copied in.
    m_ProjectionMatrix = {};
    if (lightCount > 0) m_Lights = static_cast<QmxLight*>(qmx::BufferAllocZero(uint64_t{sizeof(QmxLight)} * lightCount));
    m_FurtherMatrix = kIdentity;
    m_FileServer = new QmxFileServer();
    m_FontServer = new QmxFontServer();
    m_SearchServer = new QmxSearchServer();
    if (m_MatrixStack != nullptr && m_CurrentCamera != nullptr && m_Lights != nullptr && m_FileServer != nullptr &&
        m_FontServer != nullptr && m_SearchServer != nullptr) {
        ResetLights();
        QmxInitCurvePolynomials();
    } else {
        AddFlags(QMX_FLAG_FAILED);
    }
}

// Each part is tested because construction carries on past a missing one. m_Link is left alone,
// since the environment only holds the pointer that SetLink was given.
QmxEnv::~QmxEnv() {
    if (m_SearchServer != nullptr) m_SearchServer->DeleteThis(1);
    if (m_FontServer != nullptr) m_FontServer->DeleteThis(1);
    if (m_FileServer != nullptr) m_FileServer->DeleteThis(1);
    if (m_MatrixStack != nullptr) m_MatrixStack->DeleteThis(1);
    if (m_CameraStack != nullptr) m_CameraStack->DeleteThis(1);
    qmx::BufferFree(m_Lights);
    QmxFreeCurvePolynomials();
}

void QmxEnv::GetScreenSize(uint32_t* width, uint32_t* height) const {
    if (width != nullptr) *width = m_ScreenWidth;
    if (height != nullptr) *height = m_ScreenHeight;
}

QmxMatrix* QmxEnv::PushMatrix() {
    return m_MatrixStack != nullptr ? m_MatrixStack->Push() : nullptr;
}

QmxMatrix* QmxEnv::PopMatrix() {
    return m_MatrixStack != nullptr ? m_MatrixStack->Pop() : nullptr;
}

// Never returns null. The pointer leads to the live matrix, so writing through it changes the
// current transform, and it names an outer or inner level again after a push or pop.
QmxMatrix* QmxEnv::GetMatrixTop() {
    if (m_MatrixStack != nullptr && m_MatrixStack->GetTop() != nullptr) return m_MatrixStack->GetTop();
    return &m_WorldMatrix;
}

// Writes the stack top and m_WorldMatrix together so that the fallback in GetMatrixTop agrees with
// the last matrix set. Push and Pop do not touch m_WorldMatrix, so it is not a reliable copy of
// the top after them.
void QmxEnv::SetWorldMatrix(const QmxMatrix* matrix) {
    if (matrix == nullptr) return;
    if (m_MatrixStack != nullptr && m_MatrixStack->GetTop() != nullptr) *m_MatrixStack->GetTop() = *matrix;
    m_WorldMatrix = *matrix;
}

// Changes the records only; nothing is sent to the device or the graphics library until a light is
// enabled or applied.
void QmxEnv::ResetLights() {
    if (m_Lights == nullptr) return;
    for (int32_t i = 0; i < m_LightCount; ++i) {
        QmxLight& light = m_Lights[i];
        light.enabled = 0;
        // The array position doubles as the light's slot number in the graphics library, so two
        // records must not share an index.
        light.index = i;
        light.type = QMX_LIGHT_DIRECTIONAL;
        light.intensity = 1.0f;
        light.rangeStart = 1000.0f;
        light.rangeEnd = 10000.0f;
        light.position = {};
        light.direction = {};
        for (int32_t c = 0; c < 4; ++c) {
            light.color[c] = 1.0f;
            light.secondColor[c] = 1.0f;
        }
    }
}

void QmxEnv::ResetLightsPublic() {
    OnLightsReset();
    ResetLights();
}

QmxLight* QmxEnv::GetLight(int32_t index) {
    if (m_Lights == nullptr || index < 0 || index >= m_LightCount) return nullptr;
    return &m_Lights[index];
}

// Finds a record but does not claim it: until its enabled word becomes nonzero, a second call
// returns the same record. Null means that all of them are in use.
QmxLight* QmxEnv::FindFreeLight() {
    for (int32_t i = 0; m_Lights != nullptr && i < m_LightCount; ++i) {
        if (m_Lights[i].enabled == 0) return &m_Lights[i];
    }
    return nullptr;
}

void QmxEnv::ReleaseLight(QmxLight* light, int32_t value) {
    QmxEnableLight(light, value);
}

// Only enabled records count. A light of type QMX_LIGHT_VIEW is counted neither here nor in
// CountPointLights.
int32_t QmxEnv::CountDirectionalLights() const {
    int32_t count = 0;
    for (int32_t i = 0; m_Lights != nullptr && i < m_LightCount; ++i)
        count += (m_Lights[i].enabled != 0 && m_Lights[i].type == QMX_LIGHT_DIRECTIONAL) ? 1 : 0;
    return count;
}

int32_t QmxEnv::CountPointLights() const {
    int32_t count = 0;
    for (int32_t i = 0; m_Lights != nullptr && i < m_LightCount; ++i)
        count += (m_Lights[i].enabled != 0 && m_Lights[i].type == QMX_LIGHT_POINT) ? 1 : 0;
    return count;
}

// The device, when there is one, receives all four components, while the graphics library receives
// only red, green and blue.
void QmxEnv::SetAmbient(float r, float g, float b, float a) {
    m_Ambient[0] = r;
    m_Ambient[1] = g;
    m_Ambient[2] = b;
    m_Ambient[3] = a;
    if (QmxDirectXDevice* device = QmxGetDirectXDevice()) device->SetAmbient(r, g, b, a);
    xwSetSceneAmbient(r, g, b);
}

// The fog setters only store values, as OnSettingChanged has an empty body; code that draws has to
// fetch them through the getters.
void QmxEnv::SetFogEnabled(int32_t enabled) {
    m_FogEnabled = enabled;
    OnSettingChanged();
}

void QmxEnv::SetFogMode(int32_t mode) {
    m_FogMode = mode;
    OnSettingChanged();
}

void QmxEnv::SetFogColor(uint32_t argb) {
    m_FogColor = argb;
    OnSettingChanged();
}

void QmxEnv::SetFogColorRGBA(float r, float g, float b, float a) {
    SetFogColor(QmxPackColor(r, g, b, a));
}

void QmxEnv::SetFogRange(float nearRange, float farRange) {
    m_FogNear = nearRange;
    m_FogFar = farRange;
    OnSettingChanged();
}

void QmxEnv::SetFogValues(float value3, float value4) {
    m_FogValue3 = value3;
    m_FogValue4 = value4;
    OnSettingChanged();
}

// Stores both pairs before a single OnSettingChanged call, where SetFogRange and SetFogValues
// together would make two, the first with half the values still old.
void QmxEnv::SetFog(float nearRange, float farRange, float value3, float value4) {
    m_FogNear = nearRange;
    m_FogFar = farRange;
    m_FogValue3 = value3;
    m_FogValue4 = value4;
    OnSettingChanged();
}

void QmxEnv::SetDebugColor(uint32_t argb) {
    m_DebugColor = argb;
    OnSettingChanged();
}

// The file server is polled whether or not a link is attached, so file work does not depend on the
// tool.
void QmxEnv::Update(int32_t value) {
    if (m_Link != nullptr) m_Link->Update(value);
    if (m_FileServer != nullptr) m_FileServer->Poll();
}

void QmxEnv::LinkHook3() {
    if (m_Link != nullptr) m_Link->Hook3();
}

void QmxEnv::LinkHook4() {
    if (m_Link != nullptr) m_Link->Hook4();
}

// Receives from the link, then works through the tool input messages and keeps their results in
// fields. Fields whose message did not arrive keep their earlier values.
void QmxEnv::ReadRemoteInput(int32_t keepToggle) {
    // Comes before the link test, so the toggle flips between 0 and 0xFF even with no link
    // attached.
    if (keepToggle == 0) m_Toggle = static_cast<uint8_t>(m_Toggle ^ 0xFF);
    if (m_Link == nullptr) return;
    m_Link->Receive();
    QmxMessageBuffer* buffer = m_Link->GetReceiveBuffer();
    if (buffer == nullptr) return;
    int32_t position = 0;
    for (QmxMessageBlock* message = buffer->FindNext(QMX_MSG_CLASS_TOOL_INPUT, &position); message != nullptr;
         ++position, message = buffer->FindNext(QMX_MSG_CLASS_TOOL_INPUT, &position)) {
        switch (message->GetCode()) {
        case QMX_MSG_REMOTE_INPUT:
            // Only the value 1 switches remote input on; every other value switches it off.
            m_RemoteInput = message->GetValue(1).GetInt() == 1 ? 1 : 0;
            break;
        case QMX_MSG_REMOTE_MOVE: {
            // The message carries a relative move. The sum is made in 64 bits so that a large
            // delta cannot overflow before clamping: on a 1024 wide screen, 1000 plus 100 gives
            // 1100, which is stored as 1023.
            int64_t x = int64_t{m_RemoteMouseX} + message->GetValue(1).GetInt();
            int64_t y = int64_t{m_RemoteMouseY} + message->GetValue(2).GetInt();
            // Widening before the subtraction keeps an unsigned size of 0 from wrapping to
            // 4294967295.
            int64_t maxX = int64_t{m_ScreenWidth} - 1;
            int64_t maxY = int64_t{m_ScreenHeight} - 1;
            m_RemoteMouseX = static_cast<int32_t>(x < 0 ? 0 : (x > maxX ? maxX : x));
            m_RemoteMouseY = static_cast<int32_t>(y < 0 ? 0 : (y > maxY ? maxY : y));
            // Counts move messages even when clamping left the position unchanged.
            m_RemoteMoveCount++;
            break;
        }
        case QMX_MSG_REMOTE_LEFT:
        case QMX_MSG_REMOTE_MIDDLE:
        case QMX_MSG_REMOTE_RIGHT:
            // Relies on the left, middle and right codes being consecutive in that order; they
            // become indices 0, 1 and 2, which GetRemoteButtons reads back.
            m_RemoteButtons[message->GetCode() - QMX_MSG_REMOTE_LEFT] = message->GetValue(1).GetUnsigned();
            break;
        case QMX_MSG_REMOTE_KEY:
            // There is room for one key, so a later key message replaces one that TakeRemoteKey
            // has not yet fetched.
            m_RemoteKeyCode = message->GetValue(1).GetInt();
            m_RemoteKeyState = message->GetValue(2).GetInt();
            break;
        default:
            break;
        }
        // Unknown codes reach this too, so each message found is released whether or not it was
        // understood. The message must not be used after this.
        buffer->Release(message);
    }
}

void QmxEnv::GetRemoteMouse(int32_t* x, int32_t* y, float* z) const {
    if (x != nullptr) *x = m_RemoteMouseX;
    if (y != nullptr) *y = m_RemoteMouseY;
    if (z != nullptr) *z = 0.0f;
}

void QmxEnv::GetRemoteButtons(uint32_t* left, uint32_t* middle, uint32_t* right) const {
    if (left != nullptr) *left = m_RemoteButtons[0];
    if (middle != nullptr) *middle = m_RemoteButtons[1];
    if (right != nullptr) *right = m_RemoteButtons[2];
}

// Hands out a stored key once: the code goes back to -1, which marks the slot as empty, and the
// next call returns 0 until another key message is read.
int32_t QmxEnv::TakeRemoteKey(int32_t* code, int32_t* state) {
    if (m_RemoteKeyCode < 0) return 0;
    if (code != nullptr) *code = m_RemoteKeyCode;
    if (state != nullptr) *state = m_RemoteKeyState;
    m_RemoteKeyCode = -1;
    m_RemoteKeyState = 0;
    return 1;
}

void QmxEnv::Report(int32_t type, const char* p1, const char* p2, const char* p3, const char* p4) {
    if (m_MessageCallback == nullptr || type < QMX_REPORT_QUIMBEL || type > QMX_REPORT_ESSENCE) return;
    // The range test above makes types 1 to 3 valid indices 0 to 2; a new report type needs both a
    // template and a wider test.
    QmString message(kReportTemplates[type - 1]);
    static const char* const kPlaceholders[4] = {"{Param1}", "{Param2}", "{Param3}", "{Param4}"};
    const char* parameters[4] = {p1, p2, p3, p4};
    for (int32_t i = 0; i < 4; ++i) {
        // A null parameter leaves its placeholder in the text. The three templates contain only
        // {Param1}, so p2 to p4 matter only if the text of an earlier parameter brings their
        // placeholder in.
        if (parameters[i] != nullptr) message.Replace(kPlaceholders[i], parameters[i]);
    }
    // The text belongs to the local string, so a callback that wants to keep it must copy it.
    m_MessageCallback(type, message.CStr());
}

void QmxGetEnvScreenSize(uint32_t* width, uint32_t* height) {
    uint32_t w = 0;
    uint32_t h = 0;
    if (g_QmxEnv != nullptr) g_QmxEnv->GetScreenSize(&w, &h);
    if (width != nullptr) *width = w;
    if (height != nullptr) *height = h;
}

void QmxEnvReportMissingType(int32_t type, uint32_t typeId) {
    if (g_QmxEnv == nullptr) return;
    char text[16];
    // The id is printed as signed and padded to four characters, so 42 becomes two spaces and 42.
    // The longest result, -2147483648, takes 11 characters and fits with its terminator.
    std::snprintf(text, sizeof text, "%4d", static_cast<int32_t>(typeId));
    g_QmxEnv->Report(type, text);
}

namespace {

// An environment can be made with more lights than the library has slots; the records beyond them
// go to the device only.
bool IsLibraryLight(const QmxLight* light) {
    return light != nullptr && light->index >= 0 && light->index < kXwLightSlots;
}

// Shared last step for both light kinds. The kind is the library's number, 1 for directional and 2
// for point, one above the record's own type constant. Ambient is set to zero and secondColor
// supplies the specular colour.
void FinishLibraryLight(const QmxLight* light, int32_t kind, const void* description) {
    xwSetLight(light->index, description, kind);
    xwEnableLight(light->index, light->enabled != 0 ? 1 : 0);
    xwSetLightType(light->index, kind);
    xwSetLightAmbient(light->index, 0.0f, 0.0f, 0.0f, 0.0f);
    xwSetLightSpecular(light->index, light->secondColor[0], light->secondColor[1], light->secondColor[2], 1.0f);
}

}  // namespace

void QmxEnableLight(QmxLight* light, int32_t enabled) {
    if (light == nullptr) return;
    // Stored before the device call, because the device is handed the record itself and must find
    // the new value in it.
    light->enabled = enabled;
    QmxSetDeviceLight(light);
    if (IsLibraryLight(light)) xwEnableLight(light->index, enabled != 0 ? 1 : 0);
}

// Ignores a record of another type without a message, so a caller must set the type before
// applying. The device gets the light even when its index has no library slot.
void QmxApplyLight(QmxLight* light) {
    if (light == nullptr || light->type != QMX_LIGHT_DIRECTIONAL) return;
    QmxSetDeviceLight(light);
    if (!IsLibraryLight(light)) return;
    // Scratch space that exists only during this call; it is filled first and then passed on to
    // xwSetLight.
    alignas(8) unsigned char description[72] = {};
    const float direction[3] = {light->direction.x, light->direction.y, light->direction.z};
    xwInitParallelLight(description, light->color, light->intensity, direction);
    FinishLibraryLight(light, 1, description);
}

// Point counterpart of QmxApplyLight: position and the start and end of the range take the place
// of the direction.
void QmxApplyPointLight(QmxLight* light) {
    if (light == nullptr || light->type != QMX_LIGHT_POINT) return;
    QmxSetDeviceLight(light);
    if (!IsLibraryLight(light)) return;
    alignas(8) unsigned char description[72] = {};
    const float position[3] = {light->position.x, light->position.y, light->position.z};
    xwInitPointLight(description, light->color, light->intensity, position, light->rangeStart, light->rangeEnd);
    FinishLibraryLight(light, 2, description);
}

void QmxSetDeviceLight(QmxLight* light) {
    if (QmxDirectXDevice* device = QmxGetDirectXDevice()) device->SetLight(light);
}

// A repeated call makes nothing and returns the current pointer, which may by then be another
// environment or null. The opened flag is set even when construction failed, so the result still
// needs an IsFailed test.
QmxEnv* QmxOpenEnv() {
    if (g_EnvOpened) return g_QmxEnv;
    QmxSettleHeaps();
    g_QmxEnv = g_OpenedEnv = new QmxEnv(-1, QMX_DEFAULT_LIGHT_COUNT);
    g_EnvOpened = true;
    return g_QmxEnv;
}

void QmxCloseEnv() {
    if (!g_EnvOpened) return;
    if (g_OpenedEnv != nullptr) g_OpenedEnv->DeleteThis(1);
    g_OpenedEnv = nullptr;
    g_QmxEnv = nullptr;
    g_EnvOpened = false;
    // Must stay last, since deleting the environment above still frees its matrix and light
    // buffers.
    QmxReleaseHeaps();
}
