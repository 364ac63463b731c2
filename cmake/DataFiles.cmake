# Game data we write ourselves lives in data/fs/, laid out as the program sees it; the build copies
# the whole tree beside the executables as fs/ (the program's and the tests' data folder).
#
# vo_data_fs()
#   Defines the target `data_fs` and VO_DATA_FS_DIR, the copy's folder.

function(vo_data_fs)
  set(source "${PROJECT_SOURCE_DIR}/data/fs")
  set(dest "${CMAKE_BINARY_DIR}/fs")
  file(GLOB_RECURSE files CONFIGURE_DEPENDS "${source}/*")
  set(stamp "${CMAKE_BINARY_DIR}/data_fs.stamp")
  add_custom_command(OUTPUT "${stamp}"
                     COMMAND ${CMAKE_COMMAND} -E copy_directory "${source}" "${dest}"
                     COMMAND ${CMAKE_COMMAND} -E touch "${stamp}"
                     DEPENDS ${files}
                     COMMENT "Copying data/fs to ${dest}")
  add_custom_target(data_fs ALL DEPENDS "${stamp}")
  set(VO_DATA_FS_DIR "${dest}" PARENT_SCOPE)
endfunction()
