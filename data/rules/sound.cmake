# Sound effects and music: each recipe data/sounds/NAME.synth and data/music/NAME.synth becomes
# sounds/NAME.ogg or music/NAME.ogg beside the built vek, made by the synth tool.
foreach(kind sounds music)
  file(GLOB recipes CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${kind}/*.synth)
  foreach(recipe ${recipes})
    get_filename_component(name ${recipe} NAME_WE)
    set(out ${VEK_OUTPUT_DIR}/${kind}/${name}.ogg)
    add_custom_command(OUTPUT ${out}
      COMMAND $<TARGET_FILE:synth> ${recipe} ${out}
      DEPENDS synth ${recipe}
      COMMENT "synth ${kind}/${name}.ogg" VERBATIM)
    list(APPEND VEK_DATA_OUTPUTS ${out})
  endforeach()
endforeach()

# The synth drives the Vorbis analysis and Ogg paging itself, which live in libvorbis and libogg
# beside libvorbisenc.
target_link_libraries(synth PRIVATE vorbis ogg)

# Small sound files that the media tests read, and a chained file made of two streams. They live in
# the build folder only, never among the game data.
if(VEK_TESTS)
  set(fixture_dir ${CMAKE_BINARY_DIR}/testdata/audio)
  file(MAKE_DIRECTORY ${fixture_dir})
  file(GLOB fixtures CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/engine/media/fixtures/*.synth)
  foreach(recipe ${fixtures})
    get_filename_component(name ${recipe} NAME_WE)
    set(out ${fixture_dir}/${name}.ogg)
    add_custom_command(OUTPUT ${out}
      COMMAND $<TARGET_FILE:synth> ${recipe} ${out}
      DEPENDS synth ${recipe}
      COMMENT "synth test fixture ${name}.ogg" VERBATIM)
    list(APPEND VEK_DATA_OUTPUTS ${out})
  endforeach()
  set(fixture_src ${PROJECT_SOURCE_DIR}/tests/engine/media/fixtures)
  add_custom_command(OUTPUT ${fixture_dir}/chained.ogg
    COMMAND $<TARGET_FILE:synth> ${fixture_src}/first.synth ${fixture_dir}/chained.ogg
    COMMAND $<TARGET_FILE:synth> ${fixture_src}/second.synth ${fixture_dir}/chained.ogg --append
    DEPENDS synth ${fixture_src}/first.synth ${fixture_src}/second.synth
    COMMENT "synth test fixture chained.ogg" VERBATIM)
  list(APPEND VEK_DATA_OUTPUTS ${fixture_dir}/chained.ogg)
endif()
