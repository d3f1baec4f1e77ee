# Demos: each data/demos/demo<n>.txt input list is played through the built levels by demorec, which
# writes what the recording mode saw as system/demo<n>.vekr. It reads the loose data folders through
# a folder of links of its own, since the data archive (made after it) would shadow them. It also notes
# the recording's end state in demodata/demo<n>.end (build folder only, not game data), which the
# data test compares the shipped demo's playback with.
set(VEK_DEMO_DATA ${CMAKE_BINARY_DIR}/demodata)
set(VEK_DEMO_HOME ${CMAKE_BINARY_DIR}/demodata-home)
file(GLOB VEK_DEMO_LEVEL_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/levels/*.level)
set(VEK_DEMO_INPUTS ${VEK_OUTPUT_DIR}/system/scenes ${VEK_OUTPUT_DIR}/system/tweaks.ini)
foreach(source ${VEK_DEMO_LEVEL_SOURCES})
  get_filename_component(name ${source} NAME_WE)
  list(APPEND VEK_DEMO_INPUTS ${VEK_OUTPUT_DIR}/levels/${name}.vek)
endforeach()
file(GLOB VEK_DEMO_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/demos/demo*.txt)
foreach(source ${VEK_DEMO_SOURCES})
  get_filename_component(name ${source} NAME_WE)
  set(out ${VEK_OUTPUT_DIR}/system/${name}.vekr)
  set(links ${VEK_DEMO_DATA}/${name})
  set(link_commands "")
  foreach(folder ${VEK_DATA_FOLDERS})
    list(APPEND link_commands COMMAND ${CMAKE_COMMAND} -E create_symlink ${VEK_OUTPUT_DIR}/${folder} ${links}/${folder})
  endforeach()
  set(end_note ${VEK_DEMO_DATA}/${name}.end)
  add_custom_command(OUTPUT ${out} ${end_note}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${links}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${links} ${VEK_DEMO_HOME}/${name}
    ${link_commands}
    COMMAND ${CMAKE_COMMAND} -E env HOME=${VEK_DEMO_HOME}/${name} XDG_DATA_HOME=${VEK_DEMO_HOME}/${name}/share
      XDG_CONFIG_HOME=${VEK_DEMO_HOME}/${name}/config SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
      $<TARGET_FILE:demorec> ${links} ${source} ${out} ${end_note}
    DEPENDS ${source} demorec ${VEK_DEMO_INPUTS}
    COMMENT "demo ${name}" VERBATIM)
  list(APPEND VEK_DATA_OUTPUTS ${out} ${end_note})
endforeach()
