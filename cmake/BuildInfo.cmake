# Build constants shown in the banner. string(TIMESTAMP) honours SOURCE_DATE_EPOCH.
string(TIMESTAMP ZSS_BUILD_DATE "%Y/%m/%d")
string(TIMESTAMP ZSS_BUILD_TIME "%H:%M:%S")
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_SOURCE_DIR}/cmake/build_info.cpp.in ${CMAKE_BINARY_DIR}/generated/build_info.cpp @ONLY)
add_library(zss_buildinfo STATIC ${CMAKE_BINARY_DIR}/generated/build_info.cpp)
target_include_directories(zss_buildinfo PUBLIC ${CMAKE_SOURCE_DIR})
