# Debian's header-only libraries (nlohmann-json, stb) live in /usr/include,
# which must not reach a mingw build as a whole; a build-time folder links
# just those two, behind the interface target ov_debian_headers.
set(OV_DEBIAN_HEADERS ${CMAKE_BINARY_DIR}/debian-headers)
file(MAKE_DIRECTORY ${OV_DEBIAN_HEADERS})
foreach(package nlohmann stb)
  if(NOT EXISTS ${OV_DEBIAN_HEADERS}/${package})
    file(CREATE_LINK /usr/include/${package} ${OV_DEBIAN_HEADERS}/${package} SYMBOLIC)
  endif()
endforeach()
add_library(ov_debian_headers INTERFACE)
target_include_directories(ov_debian_headers SYSTEM INTERFACE ${OV_DEBIAN_HEADERS})
