#include "effect/core/qmx_pontel_print.h"

#include <cstdarg>
#include <cstdio>

#include "effect/core/qm_variant.h"
#include "effect/core/qmx_env.h"
#include "effect/core/qmx_log.h"
#include "effect/core/qmx_message_buffer.h"

int32_t QmxPontelPrintf(const char* format, ...) {
    if (g_QmxEnv == nullptr || g_QmxEnv->GetLink() == nullptr || format == nullptr) return 0;
    char line[QMX_LOG_BUFFER_SIZE];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    const QmVariant zero(0);
    return g_QmxEnv->GetLink()->Send(QMX_MSG_LOG_LINE, QmVariant(line), zero, zero, zero, zero);
}
