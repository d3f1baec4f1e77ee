# The buttons of the sound, binding and mouse-switch options screens, drawn by tools/optart:
# graphics/options_sound/, graphics/options_input/ and graphics/options_mouse/.
set(VEK_OPTART_STAMP ${CMAKE_CURRENT_BINARY_DIR}/optart.stamp)
add_custom_command(OUTPUT ${VEK_OPTART_STAMP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VEK_OUTPUT_DIR}/graphics/options_sound
          ${VEK_OUTPUT_DIR}/graphics/options_input ${VEK_OUTPUT_DIR}/graphics/options_mouse
  COMMAND $<TARGET_FILE:optart> ${VEK_OUTPUT_DIR}/graphics ${VEK_OPTART_STAMP}
  DEPENDS optart
  COMMENT "art graphics/options_sound, options_input, options_mouse (optart)" VERBATIM)
list(APPEND VEK_DATA_OUTPUTS ${VEK_OPTART_STAMP})
