#include "render/shader/shader_initial_keys.h"

// The keys our own draws bind. No model data of ours requests standard-shader variants yet, so
// the list holds the variants of the immediate-primitive binds (every lighting, normal, colour,
// texture and user-texture switch, without coordinate generation), each once, in the
// order of the loops below. Models that request more append their keys here.
const std::vector<XwShaderKey>& ShaderMgr_BuiltInInitialKeys() {
    static const std::vector<XwShaderKey> keys = [] {
        std::vector<XwShaderKey> list;
        for (int32_t lighting = 0; lighting <= 1; ++lighting)
            for (int32_t normal = 0; normal <= 1; ++normal)
                for (int32_t colour = 0; colour <= 1; ++colour)
                    for (int32_t textured = 0; textured <= 1; ++textured)
                        for (int32_t userTexture = 0; userTexture <= 1; ++userTexture) {
                            XwShaderKey key;
                            xwShaderKeyForPrim(&key, lighting, normal, colour, textured, 0, userTexture);
                            bool listed = false;
                            for (const XwShaderKey& other : list) listed = listed || other == key;
                            if (!listed) list.push_back(key);
                        }
        return list;
    }();
    return keys;
}
