# The installable library: the platform-independent library, the render device and the C
# interface (include/zss/zss.h), as one shared and one static library of the same objects.
# Its parts are compiled once, position-independent and with hidden symbols, so that the shared
# library exports the zss_* calls alone; the programs and tests link the same parts statically.
set(ZSS_LIBRARY_PARTS zss_core zss_module zss_host zss_player zss_mixer zss_buildinfo zss_render zss_embedded)
foreach(part ${ZSS_LIBRARY_PARTS})
  set_target_properties(${part} PROPERTIES POSITION_INDEPENDENT_CODE ON CXX_VISIBILITY_PRESET hidden
                                           VISIBILITY_INLINES_HIDDEN ON)
endforeach()
target_include_directories(zss_embedded PUBLIC ${CMAKE_SOURCE_DIR}/include)
target_compile_definitions(zss_embedded PRIVATE ZSS_BUILDING_LIBRARY)
# The services of core/platform.h that the installed library supplies itself: an object of its
# own in a unity build too, so that tests/services can tell the parts' calls from it.
set_source_files_properties(library/embedded_platform.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)

set(ZSS_LIBRARY_OBJECTS)
foreach(part ${ZSS_LIBRARY_PARTS})
  list(APPEND ZSS_LIBRARY_OBJECTS $<TARGET_OBJECTS:${part}>)
endforeach()

add_library(zss SHARED ${ZSS_LIBRARY_OBJECTS})
add_library(zss_static STATIC ${ZSS_LIBRARY_OBJECTS})
# While the major version is 0 a minor release may change the interface: it names the SONAME.
set(ZSS_SOVERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
set_target_properties(zss PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${ZSS_SOVERSION})
set_target_properties(zss_static PROPERTIES OUTPUT_NAME zss)
foreach(lib zss zss_static)
  set_target_properties(${lib} PROPERTIES LINKER_LANGUAGE CXX)
  target_include_directories(${lib} PUBLIC $<BUILD_INTERFACE:${CMAKE_SOURCE_DIR}/include>
                                           $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
endforeach()
# The version script keeps the C++ runtime's template copies out of the exported set too.
target_link_options(zss PRIVATE -Wl,--version-script=${CMAKE_SOURCE_DIR}/library/zss.map)
set_property(TARGET zss APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/library/zss.map)

# pkg-config: relocatable, the prefix found from where zss.pc lies (lib/pkgconfig/zss.pc under
# it), so that `cmake --install --prefix DIR` and a staged install give a zss.pc that is right
# where it lands; a relative library or include folder is taken under that prefix. An absolute
# library folder names the configured prefix.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(ZSS_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH ZSS_PC_UP "/root/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/root")
  string(REGEX REPLACE "/$" "" ZSS_PC_UP "${ZSS_PC_UP}")
  set(ZSS_PC_PREFIX "\${pcfiledir}/${ZSS_PC_UP}")
endif()
foreach(dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    set(ZSS_PC_${dir} "${CMAKE_INSTALL_${dir}}")
  else()
    set(ZSS_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
configure_file(${CMAKE_SOURCE_DIR}/library/zss.pc.in ${CMAKE_BINARY_DIR}/zss.pc @ONLY)
