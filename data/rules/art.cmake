# Pixel-grid art: every folder data/graphics/<set>/ that holds ".art" files becomes the sprite set
# graphics/<set>/ beside vek, made by tools/artgrid (PNG images, and the "animation" script when a
# ".art" file has an animation block). A set's sources are read in name order; ".pal" files they name
# are tracked too.
file(GLOB VEK_ART_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/graphics/*/*.art)
set(VEK_ART_SETS "")
foreach(grid ${VEK_ART_SOURCES})
  get_filename_component(dir ${grid} DIRECTORY)
  get_filename_component(set ${dir} NAME)
  list(APPEND VEK_ART_SETS ${set})
endforeach()
list(REMOVE_DUPLICATES VEK_ART_SETS)

foreach(set ${VEK_ART_SETS})
  set(src ${CMAKE_CURRENT_SOURCE_DIR}/graphics/${set})
  file(GLOB grids CONFIGURE_DEPENDS ${src}/*.art)
  file(GLOB palettes CONFIGURE_DEPENDS ${src}/*.pal ${CMAKE_CURRENT_SOURCE_DIR}/graphics/*.pal)
  list(SORT grids)
  set(out ${VEK_OUTPUT_DIR}/graphics/${set})
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/artgrid/${set}.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out} ${CMAKE_CURRENT_BINARY_DIR}/artgrid
    COMMAND $<TARGET_FILE:artgrid> ${out} ${stamp} ${grids}
    DEPENDS artgrid ${grids} ${palettes}
    COMMENT "art graphics/${set}" VERBATIM)
  list(APPEND VEK_DATA_OUTPUTS ${stamp})
endforeach()
