# Front-end images drawn by tools/menuart: graphics/logo/ (logo, vek_1..vek_5), the title screen's
# character, letters and buttons in graphics/title/, the arrows in graphics/menus/
# and the launcher's picture graphics/launcher/image.png.
set(VEK_MENUART_STAMP ${CMAKE_CURRENT_BINARY_DIR}/menuart.stamp)
add_custom_command(OUTPUT ${VEK_MENUART_STAMP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VEK_OUTPUT_DIR}/graphics/logo ${VEK_OUTPUT_DIR}/graphics/title
          ${VEK_OUTPUT_DIR}/graphics/menus ${VEK_OUTPUT_DIR}/graphics/launcher
  COMMAND $<TARGET_FILE:menuart> ${VEK_OUTPUT_DIR}/graphics ${VEK_MENUART_STAMP}
  DEPENDS menuart
  COMMENT "art graphics/logo, graphics/title, graphics/menus (menuart)" VERBATIM)
list(APPEND VEK_DATA_OUTPUTS ${VEK_MENUART_STAMP})
