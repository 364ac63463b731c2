// The runtime's one global environment: the drawing state effect nodes share while a tree is
// drawn (matrix and camera stacks, lights, ambient, fog, debug colour, screen size), the file,
// font and search servers, the tool link with the remote input it brings, and the message output
// through which the runtime reports missing types.
#pragma once

#include <cstdint>

#include "effect/core/qmx_base.h"
#include "effect/core/qmx_vector.h"

class QmxCameraRecord;
class _qmxCameraStack;
class QmxFileServer;
class QmxFontServer;
class QmxSearchServer;
class QmxPontel;

inline constexpr uint32_t QMX_TAG_ENV = VoMakeTag("QMSB");
inline constexpr uint32_t QMX_TAG_MATRIX_STACK = VoMakeTag("QMMS");
inline constexpr int32_t QMX_DEFAULT_MATRIX_DEPTH = 64;
inline constexpr int32_t QMX_DEFAULT_LIGHT_COUNT = 4;

inline constexpr int32_t QMX_LIGHT_DIRECTIONAL = 0;
inline constexpr int32_t QMX_LIGHT_POINT = 1;
inline constexpr int32_t QMX_LIGHT_VIEW = 4;

struct QmxLight {
    int32_t enabled;
    int32_t index;
    int32_t type;
    float intensity;
    float rangeStart;
    float rangeEnd;
    QmxVector position;
    QmxVector direction;
    QmxVector target;  // light-view lights only
    float color[4];
    float secondColor[4];
};
static_assert(sizeof(QmxLight) == 104);

class _qmxMatrixStack : public QmxBase {
public:
    explicit _qmxMatrixStack(int32_t depth);
    ~_qmxMatrixStack() override;
    _qmxMatrixStack(const _qmxMatrixStack&) = delete;
    _qmxMatrixStack& operator=(const _qmxMatrixStack&) = delete;

    // Null when failed or when depth - 1 pushes are outstanding.
    QmxMatrix* Push();
    // Null when failed or at the bottom.
    QmxMatrix* Pop();
    QmxMatrix* GetTop() const { return m_Top; }
    int32_t GetDepth() const { return m_Depth; }
    int32_t GetPushCount() const { return m_PushCount; }

private:
    QmxMatrix* m_Matrices = nullptr;
    QmxMatrix* m_Top = nullptr;
    int32_t m_Depth = 0;
    int32_t m_PushCount = 0;
};

// Message types of QmxEnv::Report: missing node, behaviour and essence types.
inline constexpr int32_t QMX_REPORT_QUIMBEL = 1;
inline constexpr int32_t QMX_REPORT_MOMENTUM = 2;
inline constexpr int32_t QMX_REPORT_ESSENCE = 3;

using QmxMessageCallback = void (*)(int32_t type, const char* message);

class QmxEnv : public QmxBase {
public:
    // A negative depth is the default 64.
    explicit QmxEnv(int32_t matrixDepth = -1, int32_t lightCount = QMX_DEFAULT_LIGHT_COUNT);
    ~QmxEnv() override;
    QmxEnv(const QmxEnv&) = delete;
    QmxEnv& operator=(const QmxEnv&) = delete;

    QmxFileServer* GetFileServer() const { return m_FileServer; }
    QmxFontServer* GetFontServer() const { return m_FontServer; }
    QmxSearchServer* GetSearchServer() const { return m_SearchServer; }
    // Either output may be null.
    void GetScreenSize(uint32_t* width, uint32_t* height) const;
    // Written by the graphics layer from the screen of the environment it draws.
    void SetScreenSize(uint32_t width, uint32_t height) {
        m_ScreenWidth = width;
        m_ScreenHeight = height;
    }

    QmxMatrix* PushMatrix();
    QmxMatrix* PopMatrix();
    QmxMatrix* GetMatrixTop();
    void SetWorldMatrix(const QmxMatrix* matrix);
    QmxMatrix* GetViewMatrix() { return &m_ViewMatrix; }
    QmxMatrix* GetProjectionMatrix() { return &m_ProjectionMatrix; }
    QmxMatrix* GetFurtherMatrix() { return &m_FurtherMatrix; }
    float* GetAmbient() { return m_Ambient; }
    _qmxMatrixStack* GetMatrixStack() const { return m_MatrixStack; }

    QmxMatrix* SetCamera(QmxCameraRecord* camera);
    void CopyCameraMatrices(QmxCameraRecord* camera);
    QmxCameraRecord* PushCamera();
    void PopCamera();
    QmxCameraRecord* GetCamera() const { return m_CurrentCamera; }
    // 1 when the sphere is on screen; the outputs may be null.
    int32_t WorldToScreen(const QmxVector* point, float radius, float* screenX, float* screenY);
    void ScreenToWorld(QmxVector* out, const QmxVector* screenPoint);

    void ResetLights();
    void ResetLightsPublic();
    QmxLight* GetLight(int32_t index);
    QmxLight* FindFreeLight();
    // Stores the value in the record's enabled word (0 gives the record back) and passes the
    // record to the device.
    void ReleaseLight(QmxLight* light, int32_t value);
    int32_t CountDirectionalLights() const;
    int32_t CountPointLights() const;
    int32_t GetLightCount() const { return m_LightCount; }
    void SetAmbient(float r, float g, float b, float a);

    void SetFogEnabled(int32_t enabled);
    void SetFogMode(int32_t mode);
    void SetFogColor(uint32_t argb);
    void SetFogColorRGBA(float r, float g, float b, float a);
    void SetFogRange(float nearRange, float farRange);
    void SetFogValues(float value3, float value4);
    void SetFog(float nearRange, float farRange, float value3, float value4);
    int32_t GetFogEnabled() const { return m_FogEnabled; }
    int32_t GetFogMode() const { return m_FogMode; }
    uint32_t GetFogColor() const { return m_FogColor; }
    float GetFogNear() const { return m_FogNear; }
    float GetFogFar() const { return m_FogFar; }
    float GetFogValue3() const { return m_FogValue3; }
    float GetFogValue4() const { return m_FogValue4; }
    // ARGB colour the frame is cleared with; fog nodes may set it to their fog colour.
    uint32_t GetClearColor() const { return m_ClearColor; }
    void SetClearColor(uint32_t argb) { m_ClearColor = argb; }
    // Nonzero: camera nodes neither install, push nor pop cameras.
    int32_t GetCameraLock() const { return m_CameraLock; }
    void SetCameraLock(int32_t lock) { m_CameraLock = lock; }
    void SetDebugColor(uint32_t argb);
    uint32_t GetDebugColor() const { return m_DebugColor; }
    // ARGB colour material behaviours publish for other runtime code to read.
    uint32_t GetSharedColor() const { return m_SharedColor; }
    void SetSharedColor(uint32_t argb) { m_SharedColor = argb; }

    // The tool link is null unless a transport attaches one.
    QmxPontel* GetLink() const { return m_Link; }
    void SetLink(QmxPontel* link) { m_Link = link; }
    void Update(int32_t value);
    void LinkHook3();
    void LinkHook4();
    void ReadRemoteInput(int32_t keepToggle);
    int32_t IsRemoteInput() const { return m_RemoteInput; }
    void GetRemoteMouse(int32_t* x, int32_t* y, float* z) const;
    void GetRemoteButtons(uint32_t* left, uint32_t* middle, uint32_t* right) const;
    int32_t GetRemoteMoveCount() const { return m_RemoteMoveCount; }
    int32_t TakeRemoteKey(int32_t* code, int32_t* state);
    uint8_t GetToggle() const { return m_Toggle; }

    void SetMessageCallback(QmxMessageCallback callback) { m_MessageCallback = callback; }
    // Types 1 to 3 only, and only with a callback; each given parameter replaces its placeholder.
    void Report(int32_t type, const char* p1, const char* p2 = nullptr, const char* p3 = nullptr,
                const char* p4 = nullptr);

private:
    void OnSettingChanged() {}
    void OnLightsReset() {}

    _qmxMatrixStack* m_MatrixStack = nullptr;
    QmxMatrix m_WorldMatrix;
    uint32_t m_DebugColor = 0xFFFFFFFFu;
    uint32_t m_SharedColor = 0xFFFFFFFFu;
    _qmxCameraStack* m_CameraStack = nullptr;
    QmxCameraRecord* m_CurrentCamera = nullptr;
    QmxMatrix m_ViewMatrix;
    QmxMatrix m_ProjectionMatrix;
    float m_Ambient[4] = {};
    int32_t m_LightCount;
    QmxLight* m_Lights = nullptr;
    int32_t m_FogEnabled = 0;
    int32_t m_FogMode = 0;
    uint32_t m_FogColor = 0;
    float m_FogNear = 300.0f;
    float m_FogFar = 1000.0f;
    float m_FogValue3 = 0.0f;
    float m_FogValue4 = 1.0f;
    uint32_t m_ClearColor = 0;
    int32_t m_CameraLock = 0;
    int32_t m_Reserved1 = 0;
    uint32_t m_ScreenWidth = 1024;
    uint32_t m_ScreenHeight = 768;
    QmxMatrix m_FurtherMatrix;
    int32_t m_Reserved2 = 0;
    QmxPontel* m_Link = nullptr;
    int32_t m_RemoteInput = 0;
    int32_t m_RemoteMoveCount = 0;
    int32_t m_RemoteMouseX = 0;
    int32_t m_RemoteMouseY = 0;
    uint32_t m_RemoteButtons[3] = {};
    int32_t m_RemoteKeyCode = -1;
    int32_t m_RemoteKeyState = 0;
    QmxFileServer* m_FileServer = nullptr;
    QmxFontServer* m_FontServer = nullptr;
    QmxSearchServer* m_SearchServer = nullptr;
    QmxMessageCallback m_MessageCallback = nullptr;
    uint8_t m_Toggle = 0;
};

// Names the environment between its opening and its closing; null otherwise.
extern QmxEnv* g_QmxEnv;

// The screen size of the global environment; 0 by 0 while there is none.
void QmxGetEnvScreenSize(uint32_t* width, uint32_t* height);
// Reports a missing type (the id as "%4d") through the global environment, when there is one.
void QmxEnvReportMissingType(int32_t type, uint32_t typeId);

// Light application to the device and the graphics library.
void QmxEnableLight(QmxLight* light, int32_t enabled);
void QmxApplyLight(QmxLight* light);
void QmxApplyPointLight(QmxLight* light);
void QmxSetDeviceLight(QmxLight* light);
// A light with only a position and an aim point goes to the device as it stands.
inline void QmxApplyAimedLight(QmxLight* light) {
    QmxSetDeviceLight(light);
}

// Runtime opening and closing: heap roles settled and the environment made (default depth, 4
// lights) / the environment the opening made deleted (whichever is current then), the pointer
// cleared and the heap roles released. Each runs once per opening.
QmxEnv* QmxOpenEnv();
void QmxCloseEnv();
