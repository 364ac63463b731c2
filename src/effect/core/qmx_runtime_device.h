// The runtime's drawing device as the environment sees it. The device itself is not part of this
// build yet: there is no current device, so applying a camera, the ambient colour or a light to it
// does nothing.
#pragma once

#include <cstdint>

class QmxCameraRecord;
struct QmxLight;

class QmxDirectXDevice {
public:
    void SetAmbient(float r, float g, float b, float a);
    void SetLight(const QmxLight* light);
};

// Null: no device.
QmxDirectXDevice* QmxGetDirectXDevice();
// Nothing without a device.
void QmxApplyCamera(QmxCameraRecord* camera);
