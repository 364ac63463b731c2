#include "effect/core/qmx_runtime_device.h"

void QmxDirectXDevice::SetAmbient(float, float, float, float) {}

void QmxDirectXDevice::SetLight(const QmxLight*) {}

QmxDirectXDevice* QmxGetDirectXDevice() {
    return nullptr;
}

void QmxApplyCamera(QmxCameraRecord*) {}
