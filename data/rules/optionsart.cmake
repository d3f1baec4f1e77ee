# The options screens' images drawn by tools/optionsart: graphics/options/ (the options menu's seven
# buttons), graphics/options_gameplay/ and graphics/options_video/.
set(VEK_OPTIONSART_STAMP ${CMAKE_CURRENT_BINARY_DIR}/optionsart.stamp)
add_custom_command(OUTPUT ${VEK_OPTIONSART_STAMP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VEK_OUTPUT_DIR}/graphics/options
          ${VEK_OUTPUT_DIR}/graphics/options_gameplay ${VEK_OUTPUT_DIR}/graphics/options_video
  COMMAND $<TARGET_FILE:optionsart> ${VEK_OUTPUT_DIR}/graphics ${VEK_OPTIONSART_STAMP}
  DEPENDS optionsart
  COMMENT "art graphics/options, graphics/options_gameplay, graphics/options_video (optionsart)" VERBATIM)
list(APPEND VEK_DATA_OUTPUTS ${VEK_OPTIONSART_STAMP})
