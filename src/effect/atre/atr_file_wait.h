// Files of the attribute tools are opened through the runtime's file layer, whose accessors may
// still be busy right after the open.
#pragma once

class QmxFile;

namespace atr {
// Waits (bounded, in 1 ms naps) until the file is no longer busy; true when it is idle and not
// failed.
bool WaitUntilIdle(QmxFile& file);
}  // namespace atr
