# cmake --install: the library, its header and zss.pc, zssrender, both builds' players, the man
# pages and the documentation, under CMAKE_INSTALL_PREFIX (and DESTDIR) in the GNUInstallDirs
# folders.
install(TARGETS zss zss_static LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${CMAKE_SOURCE_DIR}/include/zss/zss.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/zss)
install(FILES ${CMAKE_BINARY_DIR}/zss.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The OS/2 build's players take the plain names, since they play through DART with no setting;
# the DOS build's, which need BLASTER or ULTRASND to find a card, are zssplay-dos and ztrplay-dos.
install(TARGETS zssrender zssplay_os2 ztrplay_os2 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
foreach(program zssplay ztrplay)
  install(PROGRAMS $<TARGET_FILE:${program}_dos> DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME ${program}-dos)
endforeach()

# Man pages, with the version and the documentation folder filled in; the DOS players' and the
# interface's calls' names are links to the shared pages.
set(ZSS_MAN ${CMAKE_BINARY_DIR}/man)
file(REMOVE_RECURSE ${ZSS_MAN})
foreach(page zssplay.1 ztrplay.1 zssrender.1 zss.3)
  string(REGEX REPLACE ".*\\." "" section ${page})
  configure_file(${CMAKE_SOURCE_DIR}/man/${page}.in ${ZSS_MAN}/man${section}/${page} @ONLY)
endforeach()
foreach(program zssplay ztrplay)
  file(CREATE_LINK ${program}.1 ${ZSS_MAN}/man1/${program}-dos.1 SYMBOLIC)
endforeach()
foreach(call version strerror last_error open_memory open_file close set_output set_volume set_loop set_rules
             set_interpolation set_ramping set_stereo_separation render render_float name channels song_length
             position pattern jump duration time seek tracker instruments instrument_name samples sample_name mute
             channel_level probe)
  file(CREATE_LINK zss.3 ${ZSS_MAN}/man3/zss_${call}.3 SYMBOLIC)
endforeach()
install(DIRECTORY ${ZSS_MAN}/man1 ${ZSS_MAN}/man3 DESTINATION ${CMAKE_INSTALL_MANDIR})

install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_SOURCE_DIR}/examples/demo.xm ${CMAKE_SOURCE_DIR}/examples/xm2wav.c
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
