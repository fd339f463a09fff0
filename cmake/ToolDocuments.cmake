# Each program prints its own manual page and shell completions from its usage and its options
# (--document=man|bash|zsh), so that they never differ from its --help; the build asks it for them,
# in English, and installs them where man, bash-completion and zsh look.
set(kolbrix_documents_dir ${CMAKE_BINARY_DIR}/documents)

function(kolbrix_documents target)
  set(program $<TARGET_FILE:${target}>)
  set(outputs)
  foreach(kind man bash zsh)
    if(kind STREQUAL man)
      set(output ${kolbrix_documents_dir}/man1/${target}.1)
    elseif(kind STREQUAL bash)
      set(output ${kolbrix_documents_dir}/bash/${target})
    else()
      set(output ${kolbrix_documents_dir}/zsh/_${target})
    endif()
    add_custom_command(OUTPUT ${output}
                       COMMAND ${CMAKE_COMMAND} -DPROGRAM=${program} -DKIND=${kind} -DOUTPUT=${output}
                               -P ${PROJECT_SOURCE_DIR}/cmake/WriteDocument.cmake
                       DEPENDS ${target} ${PROJECT_SOURCE_DIR}/cmake/WriteDocument.cmake
                       COMMENT "Writing the ${kind} document of ${target}" VERBATIM)
    list(APPEND outputs ${output})
  endforeach()
  add_custom_target(${target}_documents ALL DEPENDS ${outputs})
  install(FILES ${kolbrix_documents_dir}/man1/${target}.1 DESTINATION share/man/man1)
  install(FILES ${kolbrix_documents_dir}/bash/${target} DESTINATION share/bash-completion/completions)
  install(FILES ${kolbrix_documents_dir}/zsh/_${target} DESTINATION share/zsh/site-functions)
endfunction()
