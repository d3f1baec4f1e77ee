# The level editor's sprite sets, drawn by tools/edart: graphics/editor_gui/ (buttons, tiles, theme
# thumbnails, marks) and graphics/editor_obj_normal/ with graphics/editor_obj_preview/ (one picture per
# level object code, made from the built enemy, item, boss and theme art that data/editor/objects.txt
# names, so it runs after artgrid and tileart).
set(VEK_EDART_STAMP ${CMAKE_CURRENT_BINARY_DIR}/edart.stamp)
set(VEK_EDART_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/editor/objects.txt ${CMAKE_CURRENT_SOURCE_DIR}/editor/icons.txt)
set(VEK_EDART_INPUTS ${CMAKE_CURRENT_BINARY_DIR}/tileart.stamp)
foreach(set enemies objects bosses vek level_park level_cave level_desert)
  list(APPEND VEK_EDART_INPUTS ${CMAKE_CURRENT_BINARY_DIR}/artgrid/${set}.stamp)
endforeach()
foreach(theme virtual park sewer harbor desert cave factory carnival)
  list(APPEND VEK_EDART_INPUTS ${CMAKE_CURRENT_BINARY_DIR}/artgrid/level_${theme}.stamp
       ${VEK_OUTPUT_DIR}/graphics/level_${theme}/background)
endforeach()
list(REMOVE_DUPLICATES VEK_EDART_INPUTS)
add_custom_command(OUTPUT ${VEK_EDART_STAMP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VEK_OUTPUT_DIR}/graphics/editor_gui
          ${VEK_OUTPUT_DIR}/graphics/editor_obj_normal ${VEK_OUTPUT_DIR}/graphics/editor_obj_preview
  COMMAND $<TARGET_FILE:edart> ${VEK_OUTPUT_DIR}/graphics ${VEK_EDART_STAMP} ${VEK_EDART_SOURCES}
  DEPENDS edart ${VEK_EDART_SOURCES} ${VEK_EDART_INPUTS}
  COMMENT "art graphics/editor_gui, editor_obj_normal, editor_obj_preview (edart)" VERBATIM)
list(APPEND VEK_DATA_OUTPUTS ${VEK_EDART_STAMP})
