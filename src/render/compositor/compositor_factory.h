// The technique classes by type id: the manager builds a type through this table.
#pragma once

#include <cstdint>

class CompositionTechnique;
class CompositorManager;

using CompositionTechniqueFactory = CompositionTechnique* (*)(CompositorManager* manager);

// Null for a type without a class (or outside 0..14).
CompositionTechniqueFactory CompositorFactory_Find(int32_t type);
// Replaces one type's class (tests); answers the previous one. Types outside 0..14 are ignored.
CompositionTechniqueFactory CompositorFactory_Replace(int32_t type, CompositionTechniqueFactory factory);
