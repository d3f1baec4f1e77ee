# Mini Vek: data/minivek/ becomes the mod archive minivek.vekm beside vek, a zip laid out like the data
# root (its own scene list, levels and tuning patch). Level sources are compiled by levelc like the
# main levels; the zip is written under another name first so that a failed run leaves no half archive.
set(VEK_MINI_SRC ${CMAKE_CURRENT_SOURCE_DIR}/minivek)
set(VEK_MINI_STAGE ${CMAKE_CURRENT_BINARY_DIR}/minivek)
set(VEK_MINI_ARCHIVE ${VEK_OUTPUT_DIR}/minivek.vekm)
file(GLOB VEK_MINI_LEVELS CONFIGURE_DEPENDS ${VEK_MINI_SRC}/levels/*.level)
file(GLOB VEK_MINI_SYSTEM CONFIGURE_DEPENDS ${VEK_MINI_SRC}/system/*)
set(VEK_MINI_FILES "")
foreach(source ${VEK_MINI_LEVELS})
  get_filename_component(name ${source} NAME_WE)
  set(out ${VEK_MINI_STAGE}/levels/${name}.vek)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${VEK_MINI_STAGE}/levels
    COMMAND $<TARGET_FILE:levelc> ${source} ${out}
    DEPENDS ${source} levelc
    COMMENT "minivek level ${name}" VERBATIM)
  list(APPEND VEK_MINI_FILES ${out})
endforeach()
foreach(source ${VEK_MINI_SYSTEM})
  get_filename_component(name ${source} NAME)
  set(out ${VEK_MINI_STAGE}/system/${name})
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${out}
    DEPENDS ${source}
    COMMENT "minivek ${name}" VERBATIM)
  list(APPEND VEK_MINI_FILES ${out})
endforeach()
find_program(VEK_ZIP zip REQUIRED)
add_custom_command(OUTPUT ${VEK_MINI_ARCHIVE}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${VEK_MINI_ARCHIVE}.part
  COMMAND ${VEK_ZIP} -q -r -X ${VEK_MINI_ARCHIVE}.part system levels
  COMMAND ${CMAKE_COMMAND} -E rename ${VEK_MINI_ARCHIVE}.part ${VEK_MINI_ARCHIVE}
  DEPENDS ${VEK_MINI_FILES}
  WORKING_DIRECTORY ${VEK_MINI_STAGE}
  COMMENT "data minivek.vekm" VERBATIM)
list(APPEND VEK_DATA_OUTPUTS ${VEK_MINI_ARCHIVE})
