// The depth range of the screen record's projection (its second near/far pair, beside the
// culling range): set by the effect runtime when it applies a perspective camera.
#pragma once

void xwSetDepthRange(float zNear, float zFar);
