// Device-side set-up of the mesh and node debug visualisation.
#pragma once

// Builds the precomputed wire shapes (the sphere rings) used by the node-bounds drawing.
void xwDebugInitShapes();
// Creates the three debug vertex declarations with the device; releases them.
void xwDebugCreateDeclarations();
void xwDebugReleaseDeclarations();
