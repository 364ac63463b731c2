/*
 * Resolves each function listed in VO_GL_FUNCTIONS through SDL into an Api table, going on past a
 * missing one so that a failed load logs the name of every absent function before it returns
 * false.
 */
#include "platform/d3d9/gl_api.h"

#include <SDL.h>

#include "platform/d3d9/d3d9_device.h"

namespace d3d9::gl {

bool LoadApi(Api* api) {
    bool ok = true;
#define VO_GL_LOAD(type, name)                                                                  \
    api->name = reinterpret_cast<type>(SDL_GL_GetProcAddress("gl" #name));                     \
    if (!api->name) {                                                                           \
        Log("GL entry point gl%s is missing", #name);                                           \
        ok = false;                                                                             \
    }
    VO_GL_FUNCTIONS(VO_GL_LOAD)
#undef VO_GL_LOAD
    return ok;
}

}  // namespace d3d9::gl
