# cmake --install (and the Debian package, cmake/Package.cmake): the programs in bin/, the files they
# ship in share/viridex/ (sample databases, network list, help page; a user's data folder starts as
# a copy of the samples, see platform/data_dir.h), the desktop entry, software-centre entry, icons,
# man pages and bash completion where the desktop and the shell look for them, and the collection
# units with their system user. Paths in the units are the prefix's, filled in at install time.
include(GNUInstallDirs)
set(VIRIDEX_SHIPPED_DIR ${CMAKE_INSTALL_DATADIR}/viridex)
set(VIRIDEX_EXAMPLES_DIR ${CMAKE_INSTALL_DATADIR}/doc/viridex/examples)

foreach(program viridex vrxtool vrx-sim)
  install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endforeach()
install(FILES ${VIRIDEX_SAMPLE_DATA}/sensors.dat ${VIRIDEX_SAMPLE_DATA}/chambers.xcfg ${VIRIDEX_SAMPLE_DATA}/net.xcfg
              ${CMAKE_SOURCE_DIR}/data/help/Viridex.html
        DESTINATION ${VIRIDEX_SHIPPED_DIR})

install(FILES ${CMAKE_SOURCE_DIR}/data/viridex.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
        RENAME ${VIRIDEX_APP_ID}.desktop)
install(FILES ${VIRIDEX_DOCS}/${VIRIDEX_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_SOURCE_DIR}/src/ui/art/viridex.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size ${VIRIDEX_ICON_SIZES})
  install(FILES ${VIRIDEX_DOCS}/icons/${size}x${size}/viridex.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

foreach(program viridex vrxtool vrx-sim)
  install(FILES ${VIRIDEX_DOCS}/man/${program}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
# bash-completion loads a command's completion from the file named after it: one script, two links.
set(completions ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES ${VIRIDEX_COMPLETION} DESTINATION ${completions})
install(CODE "
  foreach(name viridex vrx-sim)
    file(CREATE_LINK vrxtool \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${completions}/\${name}\" SYMBOLIC)
  endforeach()")

file(READ ${CMAKE_SOURCE_DIR}/data/systemd/hardening.in VIRIDEX_HARDENING)
install(CODE "
  set(VIRIDEX_BINDIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  set(VIRIDEX_HARDENING [==[${VIRIDEX_HARDENING}]==])
  foreach(unit vrxtool-download@.service vrxtool-collect.service)
    set(target \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/lib/systemd/system/\${unit}\")
    message(STATUS \"Installing: \${target}\")
    configure_file(\"${CMAKE_SOURCE_DIR}/data/systemd/\${unit}.in\" \"\${target}\" @ONLY)
  endforeach()")
install(FILES ${CMAKE_SOURCE_DIR}/data/systemd/viridex.sysusers DESTINATION lib/sysusers.d RENAME viridex.conf)
install(FILES ${CMAKE_SOURCE_DIR}/data/systemd/download-NAME.conf ${CMAKE_SOURCE_DIR}/data/systemd/60-vrx30c.rules
        DESTINATION ${VIRIDEX_EXAMPLES_DIR})
