#include "datakit/effect_file_writer.h"

namespace effectfile {

std::string Write(const std::string& source, const std::vector<Technique>& techniques) {
    std::string out = "%effect 1\n%source\n" + source;
    if (!out.empty() && out.back() != '\n') out += '\n';
    for (const Technique& t : techniques) {
        out += "%technique " + t.name + "\n";
        for (const Pass& p : t.passes) {
            out += "%pass " + p.name + "\n";
            out += "%vertex " + p.vertexEntry + "\n";
            out += "%pixel " + p.pixelEntry + "\n";
            for (const auto& [state, value] : p.states) out += "%state " + state + " " + value + "\n";
        }
    }
    return out;
}

const char* SimpleSource() {
    return R"(uniform mat4 gWVP;
uniform vec4 gColor;
uniform float gTint;
uniform sampler2D gTex;
#ifdef XW_VERTEX_SHADER
layout(location = XW_LOC_POSITION) in vec3 a_Position;
out vec2 v_Uv;
void MainVS() {
    gl_Position = vec4(a_Position, 1.0) * gWVP;
    v_Uv = a_Position.xy * 0.5 + 0.5;
}
#endif
#ifdef XW_PIXEL_SHADER
in vec2 v_Uv;
void MainPS() { xw_Color0 = gColor * gTint; }
void RedPS() { xw_Color0 = vec4(1.0, 0.0, 0.0, 1.0); }
void TexPS() { xw_Color0 = texture(gTex, v_Uv); }
#endif
)";
}

}  // namespace effectfile
