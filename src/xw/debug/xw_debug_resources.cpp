#include "xw/debug/xw_debug_resources.h"

// The debug visualisation holds no shapes or declarations yet.
void xwDebugInitShapes() {}

void xwDebugCreateDeclarations() {}

void xwDebugReleaseDeclarations() {}
