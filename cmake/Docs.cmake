# Made from the programs themselves, so that they cannot drift from --help: the man pages and the
# bash completion (each program's `--help-json` turned into roff and bash tables by vrx-mkdocs,
# around the prose in data/man and the logic in data/bash-completion), and the icon's PNG sizes.
set(VIRIDEX_DOCS ${CMAKE_BINARY_DIR}/docs CACHE INTERNAL "The generated man pages, completion and icons")
set(VIRIDEX_ICON_SIZES 16 22 24 32 48 64 128 256)


set(doc_outputs "")
set(completion_inputs "")
foreach(program viridex vrxtool vrx-sim)
  set(json ${VIRIDEX_DOCS}/${program}.json)
  add_custom_command(OUTPUT ${json}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${VIRIDEX_DOCS}/man
    COMMAND ${CMAKE_COMMAND} -DOUT=${json} -P ${CMAKE_SOURCE_DIR}/cmake/RunToFile.cmake -- $<TARGET_FILE:${program}> --help-json
    DEPENDS ${program} ${CMAKE_SOURCE_DIR}/cmake/RunToFile.cmake
    VERBATIM)
  set(page ${VIRIDEX_DOCS}/man/${program}.1)
  add_custom_command(OUTPUT ${page} ${page}.gz
    COMMAND vrx-mkdocs man ${program} ${json} ${CMAKE_SOURCE_DIR}/data/man/${program}.1.in ${page}
            ${PROJECT_VERSION} ${VIRIDEX_RELEASE_DATE}
    COMMAND ${CMAKE_COMMAND} -DOUT=${page}.gz -P ${CMAKE_SOURCE_DIR}/cmake/RunToFile.cmake -- gzip -9nc ${page}
    DEPENDS vrx-mkdocs ${json} ${CMAKE_SOURCE_DIR}/data/man/${program}.1.in
    VERBATIM)
  list(APPEND doc_outputs ${page} ${page}.gz)
  list(APPEND completion_inputs ${program}=${json})
  list(APPEND completion_depends ${json})
endforeach()

set(VIRIDEX_COMPLETION ${VIRIDEX_DOCS}/bash-completion/vrxtool CACHE INTERNAL "The generated bash completion")
add_custom_command(OUTPUT ${VIRIDEX_COMPLETION}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VIRIDEX_DOCS}/bash-completion
  COMMAND vrx-mkdocs completion ${CMAKE_SOURCE_DIR}/data/bash-completion/vrxtool.in ${VIRIDEX_COMPLETION} ${completion_inputs}
  DEPENDS vrx-mkdocs ${completion_depends} ${CMAKE_SOURCE_DIR}/data/bash-completion/vrxtool.in
  VERBATIM)
list(APPEND doc_outputs ${VIRIDEX_COMPLETION})

set(icon_outputs "")
foreach(size ${VIRIDEX_ICON_SIZES})
  list(APPEND icon_outputs ${VIRIDEX_DOCS}/icons/${size}x${size}/viridex.png)
endforeach()
add_custom_command(OUTPUT ${icon_outputs}
  COMMAND vrx-mkicons ${CMAKE_SOURCE_DIR}/src/ui/art/viridex.svg ${VIRIDEX_DOCS}/icons ${VIRIDEX_ICON_SIZES}
  DEPENDS vrx-mkicons ${CMAKE_SOURCE_DIR}/src/ui/art/viridex.svg
  VERBATIM)
list(APPEND doc_outputs ${icon_outputs})

configure_file(${CMAKE_SOURCE_DIR}/data/viridex.metainfo.xml.in ${VIRIDEX_DOCS}/${VIRIDEX_APP_ID}.metainfo.xml @ONLY)

add_custom_target(viridex_docs ALL DEPENDS ${doc_outputs})
