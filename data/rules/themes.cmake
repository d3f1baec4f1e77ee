# The eight level theme folders of graphics/ (themes 0 to 7). Start-up refuses to run without six of
# them, so they exist in the built data even before any art is put into them.
set(VEK_THEME_FOLDERS virtual park sewer harbor desert cave factory carnival)
set(VEK_THEME_DIRS "")
foreach(theme ${VEK_THEME_FOLDERS})
  file(MAKE_DIRECTORY ${VEK_OUTPUT_DIR}/graphics/level_${theme})
  list(APPEND VEK_THEME_DIRS ${VEK_OUTPUT_DIR}/graphics/level_${theme})
endforeach()
