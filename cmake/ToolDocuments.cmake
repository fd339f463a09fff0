# Each program prints its own manual page and shell completions from its usage and its options
# (--document=man|bash|zsh), so that they never differ from its --help; the build asks it for them,
# in English, and for the manual page in French too where the French locale is installed, and
# installs them where man, bash-completion and zsh look.
set(kolbrix_documents_dir ${CMAKE_BINARY_DIR}/documents)

function(kolbrix_document target kind output)
  add_custom_command(OUTPUT ${output}.stamp
                     COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${target}> -DKIND=${kind} -DOUTPUT=${output}
                             ${ARGN} -P ${PROJECT_SOURCE_DIR}/cmake/WriteDocument.cmake
                     COMMAND ${CMAKE_COMMAND} -E touch ${output}.stamp
                     BYPRODUCTS ${output}
                     DEPENDS ${target} ${PROJECT_SOURCE_DIR}/cmake/WriteDocument.cmake ${PROJECT_SOURCE_DIR}/po/fr.po
                     COMMENT "Writing the ${kind} document of ${target} ${ARGN}" VERBATIM)
  set(stamps ${stamps} ${output}.stamp PARENT_SCOPE)
endfunction()

function(kolbrix_documents target)
  set(stamps)
  set(dir ${kolbrix_documents_dir})
  kolbrix_document(${target} man ${dir}/man1/${target}.1)
  kolbrix_document(${target} man ${dir}/fr/man1/${target}.1 -DLOCALE=fr_FR.UTF-8 -DHEADING=NOM)
  kolbrix_document(${target} bash ${dir}/bash/${target})
  kolbrix_document(${target} zsh ${dir}/zsh/_${target})
  add_custom_target(${target}_documents ALL DEPENDS ${stamps})
  add_dependencies(${target}_documents kolbrix_catalogues)
  install(FILES ${dir}/man1/${target}.1 DESTINATION share/man/man1)
  install(FILES ${dir}/fr/man1/${target}.1 DESTINATION share/man/fr/man1 OPTIONAL)
  install(FILES ${dir}/bash/${target} DESTINATION share/bash-completion/completions)
  install(FILES ${dir}/zsh/_${target} DESTINATION share/zsh/site-functions)
endfunction()
