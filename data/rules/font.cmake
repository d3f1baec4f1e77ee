# The font: tools/fontgen draws the glyph page from the pixel grids and writes the charset beside it.
set(VEK_FONT_SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/graphics/font/glyphs.txt)
set(VEK_FONT_DIR ${VEK_OUTPUT_DIR}/graphics/font)
add_custom_command(
  OUTPUT ${VEK_FONT_DIR}/charset ${VEK_FONT_DIR}/main.png
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VEK_FONT_DIR}
  COMMAND $<TARGET_FILE:fontgen> ${VEK_FONT_SOURCE} ${VEK_FONT_DIR}
  DEPENDS fontgen ${VEK_FONT_SOURCE}
  COMMENT "font glyphs" VERBATIM)
list(APPEND VEK_DATA_OUTPUTS ${VEK_FONT_DIR}/charset ${VEK_FONT_DIR}/main.png)
