# Sources compiled on their own in the unity build: each defines a file-local name that another
# file of its batch defines too (or includes a header whose types another batch member defines
# differently). Renaming the local name, or giving the two headers one definition, lets a file
# rejoin its batch; drop its line then.

set(vo_unity_alone
  # d3dx_math.h and d3dx_shader.h each define D3DXVECTOR4.
  src/platform/d3d9/d3dx_math.cpp
  src/platform/d3d9/d3dx_math_vec.cpp
  src/scenegfx/math/ka_quat.cpp
  src/xw/math/xw_matrix.cpp
  tests/effect/scene/qmx_matrix_look_at_test.cpp
  tests/platform/d3d9/d3dx_math_test.cpp
  tests/scenegfx/math/ka_quat_test.cpp
  tests/xw/math/xw_quat_test.cpp
  # File-local names shared with a neighbour.
  src/effect/core/qm_string.cpp             # kSource
  src/effect/core/qm_variant.cpp            # kSource
  src/effect/core/qmx_geometry_segments.cpp # kZeroLength, Store
  src/scenegfx/texture/ka_texture_image.cpp # Word
  src/util/text/scan_input.cpp              # Length, Args
  src/xw/transform/xw_transform.cpp         # kIdentity
  tests/app/exec_options_test.cpp           # Parse
  tests/effect/behaviour/mom_particle_assist_test.cpp # kRed, kBlue (as mom_material_test.cpp)
  tests/effect/vm/vxl_native_test.cpp       # CallCode
  tests/framework/chunk/chunk_mutation_test.cpp   # Fixture
  tests/framework/geometry/vo_geom_triangle_test.cpp # V
  tests/framework/geometry/vo_geom_volume_test.cpp   # V
  tests/framework/text/wide_convert_test.cpp      # IntCase, FloatCase
  tests/platform/cri/cri_audio_test.cpp     # g_Errors
  tests/sound/package_manager_test.cpp      # FakeClock
  tests/support/platform/cri/afs_writer.cpp # Put32
  tests/ui2d/sprite_set_test.cpp            # Id
  tests/util/container/sorted_vector_map_test.cpp # Map
  tests/util/properties/substring_properties_test.cpp # listed
  tests/util/text/number_parse_test.cpp     # Widen (an overload, so the clash would not fail)
)
list(TRANSFORM vo_unity_alone PREPEND "${PROJECT_SOURCE_DIR}/")
set_source_files_properties(${vo_unity_alone} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
