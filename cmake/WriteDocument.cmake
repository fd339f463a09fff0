# Writes one document a program prints: cmake -DPROGRAM=... -DKIND=man|bash|zsh -DOUTPUT=... -P WriteDocument.cmake
set(ENV{LC_ALL} C)
set(ENV{LANGUAGE} "")
# The sanitized test build's leak check has no place in the build itself.
set(ENV{ASAN_OPTIONS} detect_leaks=0)
get_filename_component(folder ${OUTPUT} DIRECTORY)
file(MAKE_DIRECTORY ${folder})
execute_process(COMMAND ${PROGRAM} --document=${KIND} OUTPUT_FILE ${OUTPUT}.tmp RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE ${OUTPUT}.tmp)
  message(FATAL_ERROR "${PROGRAM} --document=${KIND} failed: ${status}")
endif()
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
