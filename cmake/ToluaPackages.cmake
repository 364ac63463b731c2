# Lua binding packages: each tolua++ package file (.pkg) is turned at build time into a C++
# source in the build folder (nothing generated is committed) and compiled into a target.
#
# vo_tolua_package(<target> <package file>)
#   Generates <build>/generated/tolua/<name>.cpp from <package file> (name = its base name, which
#   also names the open function tolua_<name>_open) with the project's type file, and adds it to
#   the target. Generated sources build without warnings and never with TOLUA_RELEASE, which
#   would drop the argument tests.

find_program(TOLUA_PROGRAM tolua++5.1 REQUIRED)
find_path(TOLUA_INCLUDE_DIR tolua++.h REQUIRED)
find_library(TOLUA_LIBRARY NAMES libtolua++5.1.a tolua++5.1 REQUIRED)

add_library(vo_tolua INTERFACE)
target_include_directories(vo_tolua INTERFACE "${TOLUA_INCLUDE_DIR}")
target_link_libraries(vo_tolua INTERFACE "${TOLUA_LIBRARY}" PkgConfig::LUA)

set(VO_TOLUA_TYPES "${PROJECT_SOURCE_DIR}/src/script/api/tolua_types.lua")

function(vo_tolua_package target package)
  get_filename_component(name "${package}" NAME_WE)
  get_filename_component(package_dir "${package}" DIRECTORY)
  set(out_dir "${CMAKE_BINARY_DIR}/generated/tolua")
  set(out "${out_dir}/${name}.cpp")
  add_custom_command(
    OUTPUT "${out}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${out_dir}"
    COMMAND "${TOLUA_PROGRAM}" -L "${VO_TOLUA_TYPES}" -n "${name}" -o "${out}" "${package}"
    WORKING_DIRECTORY "${package_dir}"
    DEPENDS "${package}" "${VO_TOLUA_TYPES}"
    COMMENT "Generating the Lua binding package ${name}"
    VERBATIM)
  target_sources(${target} PRIVATE "${out}")
  # Every generated source defines the same file-local registration helper, so it stays out of
  # the unity batches.
  set_source_files_properties("${out}" TARGET_DIRECTORY ${target} PROPERTIES
                              COMPILE_OPTIONS "-w" SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()
