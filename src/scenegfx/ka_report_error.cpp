#include "scenegfx/ka_report_error.h"

namespace {

KaErrorEntry g_entries[KA_ERROR_CODE_COUNT] = {
    {1, "Graphics System Heap is not ready.", nullptr},
    {2, "Object manager is not ready.", nullptr},
    {3, "Texture system is not ready.", nullptr},
    {4, "Buffer system is not ready.", nullptr},
    {5, "Env system is not ready.", nullptr},
    {6, "Light system is not ready.", nullptr},
    {7, "Debug-print system is not ready.", nullptr},
    {8, "Graphics System Heap allocation failed.", nullptr},
    {9, "System buffer overruns.", nullptr},
    {10, "System buffer crushed.", nullptr},
    {11, "Entry work allocation failed.", nullptr},
    {12, "Bad display mode.", nullptr},
    {13, "Framebuffer memory overflowed.", nullptr},
    {14, "Bad callback ID.", nullptr},
    {15, "Callback entry full.", nullptr},
    {16, "Object manager init failed.", nullptr},
    {17, "Object manager is remaining.", nullptr},
    {18, "Object manager exists.", nullptr},
    {19, "No object manager.", nullptr},
    {20, "Object manager found some remaining container on memory.", nullptr},
    {21, "Container allocation failed.", nullptr},
    {22, "Texture system exists.", nullptr},
    {23, "Texture system init failed.", nullptr},
    {24, "No texture system.", nullptr},
    {25, "Texture system found some remaining texture-unit on memory.", nullptr},
    {26, "Texture system has no heap.", nullptr},
    {27, "Bad texture-surface format.", nullptr},
    {28, "Bad texture format.", nullptr},
    {29, "Bad texture-unit format.", nullptr},
    {30, "Bad palette-unit format.", nullptr},
    {31, "Texture unit is busy.", nullptr},
    {32, "Texture allocation failed.", nullptr},
    {33, "Texture surface allocation failed.", nullptr},
    {34, "Texture VRAM is full.", nullptr},
    {35, "Invalid texture format.", nullptr},
    {36, "Texture surface creation failed.", nullptr},
    {37, "Empty texture surface.", nullptr},
    {38, "Texture does not have palette.", nullptr},
    {39, "Bad palette instance.", nullptr},
    {40, "Set palette failed.", nullptr},
    {41, "Empty texture CG.", nullptr},
    {42, "Empty texture palette.", nullptr},
    {43, "Texture reload failed.", nullptr},
    {44, "Texture buffer cannot export.", nullptr},
    {45, "Buffer texture creation failed.", nullptr},
    {46, "Memory texture creation failed.", nullptr},
    {47, "Bad texture index.", nullptr},
    {48, "Texture is empty.", nullptr},
    {49, "Texture surface is empty.", nullptr},
    {50, "Texture unit is empty.", nullptr},
    {51, "Texture VRAM setup failed.", nullptr},
    {52, "Palette system exists.", nullptr},
    {53, "Palette system init failed.", nullptr},
    {54, "No palette system.", nullptr},
    {55, "Palette system found some remaining palette-unit on memory.", nullptr},
    {56, "Palette buffer allocation failed.", nullptr},
    {57, "Palette creattion failed.", nullptr},
    {58, "Palette unit is busy.", nullptr},
    {59, "Bad palette color format.", nullptr},
    {60, "Bad palette color number.", nullptr},
    {61, "Palette unit is empty.", nullptr},
    {62, "Bad model chunk data.", nullptr},
    {63, "Bad model data type.", nullptr},
    {64, "Bad motion chunk data.", nullptr},
    {65, "Bad motion data type.", nullptr},
    {66, "Bad IK chunk data.", nullptr},
    {67, "Invalid IK handle.", nullptr},
    {68, "Bad morph target chunk data.", nullptr},
    {69, "Bad morph motion chunk data.", nullptr},
    {70, "Morph creation failed.", nullptr},
    {71, "Invalid morph handle.", nullptr},
    {72, "Invalid morph target handle.", nullptr},
    {73, "Bad morph target index.", nullptr},
    {74, "Bad node number.", nullptr},
    {75, "Camera creation failed.", nullptr},
    {76, "Camera motion creation failed.", nullptr},
    {77, "Light creation failed.", nullptr},
    {78, "Light motion creation failed.", nullptr},
    {79, "Bad light ID.", nullptr},
    {80, "Screen creation failed.", nullptr},
    {81, "Screen motion creation failed.", nullptr},
    {82, "Matrix stack was overflowed.", nullptr},
    {83, "Matrix stack was underflowed.", nullptr},
    {84, "Debug print stack failed.", nullptr},
    {85, "Debug print stack was underflowed.", nullptr},
    {86, "Debug print system find some remaining stack.", nullptr},
    {87, "Env creation failed.", nullptr},
    {88, "Env entry-buffer allocation failed.", nullptr},
    {89, "Env does not have any screen.", nullptr},
    {90, "Bad multi texture stage number.", nullptr},
    {91, "Duplicate use volume declarations.", nullptr},
    {92, "Use volume declarations was too much.(max 8)", nullptr},
    {93, "Render texture buffer setup failed.", nullptr},
    {94, "Render texture frame setup failed.", nullptr},
    {95, "Stencil volume buffer setup failed.", nullptr},
    {96, "Bad texture buffer for stencil volume.", nullptr},
    {97, "Color filter buffer setup failed.", nullptr},
    {98, "Glare filter buffer setup failed.", nullptr},
    {99, "Bad texture uv-set.", nullptr},
    {100, "Bad multi texture stage number.", nullptr},
    {101, "Object Attach failed.", nullptr},
    {102, "Primitive begin re-entered.", nullptr},
    {103, "Primitive end mismatched.", nullptr},
    {104, "Primitive begin is missing.", nullptr},
    {105, "Primitive type is not set.", nullptr},
    {106, "Bad primitive vertex type.", nullptr},
    {107, "Primitive function call was not correct.", nullptr},
    {108, "Unexpected system error.", nullptr},
    {109, "Bad BSP model chunk data.", nullptr},
    {110, "Bad BSP model data type.", nullptr},
    {111, "BSP model called bad method.", nullptr},
    {112, "Sprite creation failed.", nullptr},
    {113, "Sprite memory allocation failed.", nullptr},
    {114, "Bad LOD Level.", nullptr},
    {115, "Texture capturing memory allocation failed.", nullptr},
    {116, "Texture capture surface creation failed.", nullptr},
    {117, "Bad Texture Surface.", nullptr},
    {118, "Texture capture failed.", nullptr},
    {119, "Not implemented function.", nullptr},
};

KaErrorEntry* g_buckets[KA_ERROR_BUCKETS] = {};
int32_t g_reportLevel = 0;
KaReportErrorObserver g_observer = nullptr;

}  // namespace

void KaBuildErrorTable() {
    KaClearErrorTable();
    for (KaErrorEntry& e : g_entries) {
        KaErrorEntry*& head = g_buckets[e.code % KA_ERROR_BUCKETS];
        e.link = head;
        head = &e;
    }
    g_reportLevel = 3;
}

void KaClearErrorTable() {
    for (KaErrorEntry*& b : g_buckets) b = nullptr;
}

const KaErrorEntry* KaReportError(int32_t severity, int32_t code) {
    if (g_observer != nullptr) g_observer(severity, code);
    if (code < 0) return nullptr;
    for (const KaErrorEntry* e = g_buckets[code % KA_ERROR_BUCKETS]; e; e = e->link)
        if (e->code == code) return e;
    return nullptr;
}

int32_t KaGetErrorReportLevel() { return g_reportLevel; }

void KaSetReportErrorObserver(KaReportErrorObserver observer) { g_observer = observer; }
