# The level title card's letters and bars, drawn by tools/cardart into graphics/title_card/.
set(VEK_CARDART_STAMP ${CMAKE_CURRENT_BINARY_DIR}/cardart.stamp)
add_custom_command(OUTPUT ${VEK_CARDART_STAMP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VEK_OUTPUT_DIR}/graphics/title_card
  COMMAND $<TARGET_FILE:cardart> ${VEK_OUTPUT_DIR}/graphics ${VEK_CARDART_STAMP}
  DEPENDS cardart
  COMMENT "art graphics/title_card (cardart)" VERBATIM)
list(APPEND VEK_DATA_OUTPUTS ${VEK_CARDART_STAMP})
