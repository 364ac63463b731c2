// Services of the render environment's neighbours that the drawing code needs before their
// owners provide them.
#pragma once

class KaEnv;

// The near distance of the environment's camera. False when there is no environment or camera;
// until the camera object exists the camera is not read and the answer is always false.
bool KaEnvGetCameraNear(const KaEnv* env, float* nearDistance);
