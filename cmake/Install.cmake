# cmake --install: one program folder, ${prefix}/lib/viridex, holding the executables beside the
# sample databases, the network list and the help page (the programs keep their data in their own
# folder unless --data-dir names another), with links in ${prefix}/bin, the desktop entry and the icon.
# Install to a prefix the users can write (for instance ~/.local), or start with --data-dir.
include(GNUInstallDirs)
set(VIRIDEX_PROGRAM_DIR ${CMAKE_INSTALL_LIBDIR}/viridex)

foreach(program viridex vrxtool vrx-sim)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${VIRIDEX_PROGRAM_DIR})
    install(CODE "
      file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
      file(CREATE_LINK \"../${VIRIDEX_PROGRAM_DIR}/${program}\"
           \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\" SYMBOLIC)")
  endif()
endforeach()

install(FILES ${VIRIDEX_SAMPLE_DATA}/sensors.dat ${VIRIDEX_SAMPLE_DATA}/chambers.xcfg ${VIRIDEX_SAMPLE_DATA}/net.xcfg
              ${CMAKE_SOURCE_DIR}/data/help/Viridex.html
        DESTINATION ${VIRIDEX_PROGRAM_DIR})
install(FILES ${CMAKE_SOURCE_DIR}/data/viridex.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/src/ui/art/viridex.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
