# Dependencies point one way. Each row: a folder, and the folders its sources must not include (the
# layers above it). Run as `cmake -DSOURCE_DIR=<repo> -P check_layers.cmake`; fails naming each
# offending include.
set(rows
  "engine|app game frontend editor launcher"
  "game|app frontend editor launcher"
  "frontend|app editor launcher"
  "editor|app frontend launcher"
  "launcher|app game frontend editor")

set(faults "")
foreach(row ${rows})
  string(REPLACE "|" ";" parts "${row}")
  list(GET parts 0 folder)
  list(GET parts 1 above)
  string(REPLACE " " "|" above "${above}")
  file(GLOB_RECURSE sources ${SOURCE_DIR}/${folder}/*.cpp ${SOURCE_DIR}/${folder}/*.h)
  foreach(source ${sources})
    file(STRINGS ${source} hits REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<](${above})/")
    foreach(hit ${hits})
      file(RELATIVE_PATH rel ${SOURCE_DIR} ${source})
      string(STRIP "${hit}" hit)
      string(APPEND faults "\n  ${rel}: ${hit}")
    endforeach()
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "These files include a layer above their own; move the code or install a hook "
    "from above (engine/core/hooks.h):${faults}")
endif()
