// Stage 1's scene: its ground, structures and sky, the lights its models draw with and the fog.
#include "sample_data/sample_set.h"

namespace sampledata {

std::string StageOneSceneLua() {
    return R"(
local function StageScene()
  BackgroundAdd(1, BANK_Stage1_BG1, 0, 0, -1, -14)
  BackgroundAddObj(2, BANK_Stage1_BG1, 1, -4, 0, -18)
  BackgroundAddObj(3, BANK_Stage1_BG1, 2, 4, 0, -18)
  BackgroundAddSky(4, BANK_Stage1_Sky, 0, 0, 0, -40)
  -- The stage's lights (the light scene its models draw with): a white ambient, a warm key light
  -- from the left and a cool fill from the right; a blue-grey fog towards the sky.
  LightSetGlobalAmbient(LIGHT_SCENE, 1, 1, 1)
  LightSetParallelLight(LIGHT_SCENE, 0, 0.7, 0.65, 0.6, -1, -0.5, -0.3)
  LightSetParallelLight(LIGHT_SCENE, 1, 0.3, 0.35, 0.45, 1, -0.2, -0.3)
  FogSetParam(0.45, 0.55, 0.7, 20, 60)
  FogSetEnable()
  -- Most of the frame is the empty clear colour, whose luminance would drive the exposure to its
  -- highest gain: the adapted luminance is kept at or above the exposure key, so the shapes keep
  -- their own brightness.
  CompositorSetConstant(TN_HDR, "fLuminanceLower", 0.27)
end
)";
}

}  // namespace sampledata
