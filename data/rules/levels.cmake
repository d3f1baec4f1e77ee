# Levels: each data/levels/<name>.level source becomes levels/<name>.vek beside the game, written by
# the level compiler with the game's own level writer.
file(GLOB VEK_LEVEL_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/levels/*.level)
foreach(source ${VEK_LEVEL_SOURCES})
  get_filename_component(name ${source} NAME_WE)
  set(out ${VEK_OUTPUT_DIR}/levels/${name}.vek)
  add_custom_command(OUTPUT ${out}
    COMMAND $<TARGET_FILE:levelc> ${source} ${out}
    DEPENDS ${source} levelc
    COMMENT "level ${name}" VERBATIM)
  list(APPEND VEK_DATA_OUTPUTS ${out})
endforeach()
