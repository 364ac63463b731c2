// The still scene: a frame whose scene channels (every channel up to the compositor's final one)
// would draw exactly what they drew in the last frame that drew them leaves them undrawn, and the
// final composite shows the picture the final channel's target still holds. A static screen drawn
// with immediate primitives (the stage loading screen) is then composed when it changes, not
// every frame.
//
// A frame is comparable only when its whole scene is known by its queued data: channels whose
// entries are immediate primitives (their converted vertices, state and camera are hashed),
// compositor passes of techniques whose output depends on this frame's input alone, and channels
// that clear before they draw. Anything else (models, effects, textured or lit primitives, a
// technique with a history, a channel drawing over its last picture) makes the frame draw.
//
// A paused game's scene does not move under its overlay (drawn past the final channel each
// frame): while the game says so, models, effects and textured or lit primitives are known by
// what places and shows them (their world matrix, state, model, motion and frame, effect, image),
// the techniques by the constants their passes upload. A technique with a history is drawn until
// its picture has reached its fixed point (FramesToSettle) before the picture is held.
#pragma once

#include <cstdint>

// The channel draws into whatever target is bound (the display's picture): it has no target of
// its own, or the main scene is drawn elsewhere.
bool RenderChannel_DrawsIntoBoundTarget(int32_t channel);

// The scene's digest for this frame; false when the frame is not comparable.
bool RenderChannel_DigestScene(int32_t finalChannel, bool sceneHidden, uint64_t* digest);
// The same for a paused game's scene, which more frames can be compared by.
bool RenderChannel_DigestPausedScene(int32_t finalChannel, bool sceneHidden, uint64_t* digest);
// Said once a frame before the flush: whether the game is paused (nothing in its scene moves).
void RenderChannel_SetScenePaused(bool paused);

// Called once per full flush before the channels draw: true when the scene is still (the caller
// leaves channels 0..finalChannel undrawn); false when it draws, whose digest is then kept.
bool RenderChannel_TakeStillScene(int32_t finalChannel, bool sceneHidden);
// Called when a full flush has drawn its channels.
void RenderChannel_EndFullFlush();
// The next full flush draws its scene whatever its digest (a target was drawn outside the flush).
void RenderChannel_ForgetStillScene();
// Full flushes since the start whose scene was still, for tests and the frame report.
uint64_t RenderChannel_GetStillSceneCount();
