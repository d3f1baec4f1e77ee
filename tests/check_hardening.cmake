# The hardening of the built binaries, read from their ELF headers with readelf. PROGRAMS are
# executables (they must be position-independent too), MODULES shared objects loaded at run time.
# COMMANDS is the build's compile_commands.json. Run as
# `cmake -DREADELF=<readelf> -DPROGRAMS=<files> -DMODULES=<files> -DCOMMANDS=<file> -P check_hardening.cmake`;
# fails naming each binary and what it lacks.
set(faults "")

# Fortification shows in a binary only where the compiler knew a buffer's size at a call: the game
# has many such calls, while the launcher module's few copies are all of sizes known only at run
# time. So every source of the build must have been compiled with it as well.
file(READ ${COMMANDS} commands)
string(JSON count LENGTH "${commands}")
if(count EQUAL 0)
  set(faults "${faults}\n  ${COMMANDS}: no compile commands")
endif()
math(EXPR last "${count} - 1")
foreach(i RANGE 0 ${last})
  if(count EQUAL 0)
    break()
  endif()
  string(JSON command GET "${commands}" ${i} command)
  if(NOT command MATCHES "-D_FORTIFY_SOURCE=2")
    string(JSON source GET "${commands}" ${i} file)
    set(faults "${faults}\n  ${source}: compiled without -D_FORTIFY_SOURCE=2")
  endif()
endforeach()

function(readelf_output file option out)
  execute_process(COMMAND ${READELF} -W ${option} ${file} OUTPUT_VARIABLE text RESULT_VARIABLE rc
    ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${READELF} ${option} ${file} failed: ${err}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(check_binary file is_program)
  readelf_output(${file} --file-header header)
  readelf_output(${file} --program-headers segments)
  readelf_output(${file} --dynamic dynamic)
  readelf_output(${file} --dyn-syms symbols)
  set(missing "")
  # -fstack-protector-strong: functions with arrays on the stack check their canary on return.
  if(NOT symbols MATCHES "__stack_chk_fail")
    list(APPEND missing "a stack protector (no __stack_chk_fail)")
  endif()
  # -D_FORTIFY_SOURCE=2: calls whose buffer sizes the compiler knows go through the checking forms.
  if(is_program AND NOT symbols MATCHES "__[a-z_]+_chk@")
    list(APPEND missing "fortified calls (no __*_chk)")
  endif()
  if(NOT header MATCHES "Type:[ \t]+DYN")
    list(APPEND missing "a position-independent image (type is not DYN)")
  elseif(is_program AND NOT dynamic MATCHES "FLAGS_1[^\n]*PIE")
    list(APPEND missing "the PIE flag")
  endif()
  if(NOT segments MATCHES "GNU_RELRO")
    list(APPEND missing "a read-only relocation segment (no GNU_RELRO)")
  endif()
  if(NOT dynamic MATCHES "BIND_NOW" AND NOT dynamic MATCHES "FLAGS_1[^\n]*NOW")
    list(APPEND missing "immediate binding (no BIND_NOW)")
  endif()
  if(missing)
    string(REPLACE ";" ", " missing "${missing}")
    set(faults "${faults}\n  ${file}: ${missing}" PARENT_SCOPE)
  endif()
endfunction()

foreach(file ${PROGRAMS})
  check_binary(${file} TRUE)
endforeach()
foreach(file ${MODULES})
  check_binary(${file} FALSE)
endforeach()

if(faults)
  message(FATAL_ERROR "These binaries lack their hardening (the top-level CMakeLists.txt):${faults}")
endif()
