// Start and end of the whole effect runtime: the environment, kernel environment, data-transfer
// registry and the four dispatchers, made in that order and removed in reverse.
#pragma once

void QmxEffectSystem_Start();
void QmxEffectSystem_End();
bool QmxEffectSystem_IsStarted();

// Other names of the same two steps.
inline void QmxStartRuntime() {
    QmxEffectSystem_Start();
}
inline void QmxStopRuntime() {
    QmxEffectSystem_End();
}
inline void QmxKernel_Start() {
    QmxEffectSystem_Start();
}
inline void QmxKernel_Stop() {
    QmxEffectSystem_End();
}
