// The script system's two debug displays of script values.
#include <cstdarg>
#include <cstdio>

#include "effect/core/draw/qmx_debug_draw.h"
#include "effect/core/draw/qmx_debug_text_services.h"
#include "effect/vm/qmx_script_system.h"
#include "effect/vm/vxl_kernel.h"
#include "effect/vm/vxl_script.h"

namespace script_display {

constexpr uint32_t kDisplayBackground = 0x77000000u;

void ScreenRect(float x, float y, float width, float height, uint32_t colour) {
    QmxDrawRect2D(x, y, width, height, colour, static_cast<const QmTextureList*>(nullptr), 0.0f);
}

// The text goes in as an argument of "%s", so a percent sign inside a script string is printed and
// not taken as a format.
void ScreenPrint(int32_t column, int32_t row, const char* text) {
    QmxDebugPrint(column, row, "%s", text);
}

const QmxScriptDisplayOutput kScreen = {&QmxDebugSetFontSize, &ScreenRect, &ScreenPrint};
// Never null, because the setter swaps null for kScreen; the drawing code relies on this and calls
// through it unchecked.
const QmxScriptDisplayOutput* g_DisplayOutput = &kScreen;

// Declared apart from its definition to carry the attribute, which lets the compiler check the
// arguments from the fourth on against the format in the third.
void Line(int32_t column, int32_t row, const char* format, ...) __attribute__((format(printf, 3, 4)));
void Line(int32_t column, int32_t row, const char* format, ...) {
    // Longer text is cut to 255 characters, which bounds what a long script string can print.
    char text[256];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    g_DisplayOutput->print(column, row, text);
}

// The caller fixes the row, so a null value or an unlisted type leaves its row blank and the later
// ones keep their places. Numbers are shown in the variant's own text form.
void ScriptValueLine(int32_t column, int32_t row, int32_t i, QmVariant* value) {
    if (value == nullptr) return;
    switch (value->GetType()) {
        case QM_VARIANT_BUF:
            Line(column, row, "PARAM[%02d] = DATA BUFFER", i);
            break;
        case QM_VARIANT_SINT:
        case QM_VARIANT_UINT:
        case QM_VARIANT_FLOAT:
        case QM_VARIANT_STRING:
        case QM_VARIANT_FIXED:
            Line(column, row, "PARAM[%02d] = %s", i, value->GetString());
            break;
        default:
            break;
    }
}

}  // namespace script_display

// The pointer is kept, not the table's contents, so a replacement must live until another output
// is set.
void QmxScriptSetDisplayOutput(const QmxScriptDisplayOutput* output) {
    script_display::g_DisplayOutput = output != nullptr ? output : &script_display::kScreen;
}

void QmxScriptSystem::DrawKernelParams(int32_t column, int32_t row) {
    VxlKernel* kernel = GetKernel();
    if (kernel == nullptr) return;
    const int32_t count = kernel->GetParamCount();
    script_display::g_DisplayOutput->setFontSize(10.0f, 15.0f);
    // Cells are 10 by 15, and the box starts one cell left of and above the title. With column 2,
    // row 3 and 32 parameters it starts at (10, 30) and is 36 * 15 = 540 high: the title on row 3,
    // parameters on rows 5 to 36, and one spare row at each end.
    script_display::g_DisplayOutput->drawRect(static_cast<float>((column - 1) * 10), static_cast<float>((row - 1) * 15), 220.0f,
                              static_cast<float>((count + 4) * 15), script_display::kDisplayBackground);
    script_display::g_DisplayOutput->print(column, row, "Vexlion Global Param");
    for (int32_t i = 0; i < count; ++i) {
        const int32_t at = row + i + 2;
        QmVariant* param = kernel->GetParam(i);
        if (param == nullptr) {
            script_display::Line(column, at, "PARAM[%d] = -", i);
            continue;
        }
        switch (param->GetType()) {
            case QM_VARIANT_FLOAT:
                script_display::Line(column, at, "PARAM[%02d] = %f", i, static_cast<double>(param->GetFloat()));
                break;
            case QM_VARIANT_STRING:
                script_display::Line(column, at, "PARAM[%02d] = %s", i, param->GetString());
                break;
            // FIXED is printed through GetInt here, unlike in ScriptValueLine, which uses its text
            // form.
            case QM_VARIANT_SINT:
            case QM_VARIANT_UINT:
            case QM_VARIANT_FIXED:
                script_display::Line(column, at, "PARAM[%02d] = %d", i, param->GetInt());
                break;
            default:
                break;
        }
    }
}

void QmxScriptSystem::DrawScriptParams(VxlScript* script, int32_t column, int32_t row) {
    if (script == nullptr) return;
    const auto globals = static_cast<int32_t>(script->GetLayout().globalCount);
    const auto locals = static_cast<int32_t>(script->GetLocalCount());
    script_display::g_DisplayOutput->setFontSize(8.0f, 8.0f);
    script_display::g_DisplayOutput->drawRect(static_cast<float>((column - 1) * 8), static_cast<float>((row - 1) * 8), 176.0f,
                              static_cast<float>((globals + locals + 8) * 8), script_display::kDisplayBackground);
    script_display::g_DisplayOutput->print(column, row, "Vexlion Script Param");
    script_display::g_DisplayOutput->print(column, row + 2, "[GLOBAL]");
    for (int32_t i = 0; i < globals; ++i)
        script_display::ScriptValueLine(column, row + 3 + i, i, script->GetGlobal(static_cast<uint32_t>(i)));
    // First row below the globals. With 3 globals and 2 locals, the globals take row + 3 to row +
    // 5, the local heading row + 7 and the locals row + 8 and row + 9; the box height of 13 cells
    // covers them.
    const int32_t afterGlobals = row + 3 + globals;
    script_display::g_DisplayOutput->print(column, afterGlobals + 1, "[LOCAL]");
    for (int32_t k = 0; k < locals; ++k)
        script_display::ScriptValueLine(column, afterGlobals + 2 + k, k, script->GetLocal(static_cast<uint32_t>(k)));
}
