// The single-pass colour techniques: colour filter, radial blur and sepia.
#include "render/compositor/single_pass_techniques.h"

namespace {

// "COLORSPACE" is "1" while the switch is 0, "0" otherwise.
const char* ColorFilterColorSpaceValue(int32_t colorSpace) { return colorSpace == 0 ? "1" : "0"; }

}  // namespace

// The constants are registered by the address of the pass's own members, so later changes to them
// need no new registration. The colour space is different: it is a define, fixed when the shader
// is built.
ColorFilterPass::ColorFilterPass(CompositionTechnique* technique) : CompositionPass(technique, 0) {
    SetPixelShaderSource("ColorFilter", "main");
    RegisterPixelConstant("Red", &red);
    RegisterPixelConstant("Green", &green);
    RegisterPixelConstant("Blue", &blue);
    RegisterPixelConstant("Brightness", &brightness);
    RegisterPixelConstant("Contrast", &contrast);
    RegisterPixelConstant("Gamma", &gamma);
    RegisterPixelConstant("Saturation", &saturation);
    DefineColorSpace();
}

void ColorFilterPass::DefineColorSpace() {
    // Clears the old defines first, so the earlier COLORSPACE value does not stay beside the new
    // one. Recording the switch afterwards tells UpdateConstants which value the defines stand
    // for.
    ClearDefines();
    SetDefine("COLORSPACE", ColorFilterColorSpaceValue(m_ColorSpace));
    m_BuiltColorSpace = m_ColorSpace;
}

void ColorFilterPass::UpdateConstants() {
    // A new define has no effect on a shader already built, hence the rebuild. The comparison
    // limits it to updates where the switch has changed, and the base call comes last so that it
    // works with the new shaders.
    if (m_ColorSpace != m_BuiltColorSpace) {
        DefineColorSpace();
        BuildShaders();
    }
    CompositionPass::UpdateConstants();
}

void ColorFilterPass::SetupInputs() { SinglePassTechnique_AddInputImage(this); }

// 57 is the output channel and 52 the camera slot; the two are five apart, as in the other
// techniques here.
void ColorFilterTechnique::BuildPasses() { SinglePassTechnique_AddPass(this, new ColorFilterPass(this), 57, 52); }

RadialBlurPass::RadialBlurPass(CompositionTechnique* technique) : CompositionPass(technique, 0) {
    SetPixelShaderSource("RadialBlur", "main");
    RegisterPixelConstant("CenterX", &centerX);
    RegisterPixelConstant("CenterY", &centerY);
    RegisterPixelConstant("SampleDist", &sampleDist);
    RegisterPixelConstant("SampleStrength", &sampleStrength);
}

void RadialBlurPass::SetupInputs() { SinglePassTechnique_AddInputImage(this); }

void RadialBlurTechnique::BuildPasses() { SinglePassTechnique_AddPass(this, new RadialBlurPass(this), 60, 55); }

SepiaPass::SepiaPass(CompositionTechnique* technique) : CompositionPass(technique, 0) {
    // The entry function is SepiaPS, not main as in the other two shaders.
    SetPixelShaderSource("Sepia", "SepiaPS");
    RegisterPixelConstant("Intensity", &intensity);
    RegisterPixelConstant("Depth", &depth);
    RegisterPixelConstant("Rate", &rate);
}

void SepiaPass::SetupInputs() { SinglePassTechnique_AddInputImage(this); }

void SepiaTechnique::BuildPasses() { SinglePassTechnique_AddPass(this, new SepiaPass(this), 59, 54); }
