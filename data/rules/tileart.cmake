# Tile pieces of the eight level themes (with each theme's "tiles" file) and the heads-up display
# images, drawn by tools/tileart into graphics/level_<theme>/ and graphics/hud/.
set(VEK_TILEART_STAMP ${CMAKE_CURRENT_BINARY_DIR}/tileart.stamp)
set(VEK_TILEART_DIRS ${VEK_OUTPUT_DIR}/graphics/hud)
foreach(theme virtual park sewer harbor desert cave factory carnival)
  list(APPEND VEK_TILEART_DIRS ${VEK_OUTPUT_DIR}/graphics/level_${theme})
endforeach()
add_custom_command(OUTPUT ${VEK_TILEART_STAMP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VEK_TILEART_DIRS}
  COMMAND $<TARGET_FILE:tileart> ${VEK_OUTPUT_DIR}/graphics ${VEK_TILEART_STAMP}
  DEPENDS tileart
  COMMENT "art graphics/level_* tiles and graphics/hud (tileart)" VERBATIM)
list(APPEND VEK_DATA_OUTPUTS ${VEK_TILEART_STAMP})
