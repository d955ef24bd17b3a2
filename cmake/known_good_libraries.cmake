# libgcrypt (the dump hashes) and pugixml (the XML lists), from Debian's
# archive on both builds.

if(WIN32)
  # Debian has no mingw build of pugixml: the Windows build compiles the same
  # version from Debian's source package, which scripts/install-deps fetches.
  set(RAVELQUIST_PUGIXML_SOURCE "" CACHE PATH "pugixml's unpacked source (holds src/pugixml.cpp)")
  # install-deps puts it under XDG_CACHE_HOME when that is set.
  set(xdg_pugixml "$ENV{XDG_CACHE_HOME}/ravelquist/pugixml")
  if(NOT EXISTS "${RAVELQUIST_PUGIXML_SOURCE}/src/pugixml.cpp" AND DEFINED ENV{XDG_CACHE_HOME}
     AND EXISTS "${xdg_pugixml}/src/pugixml.cpp")
    set(RAVELQUIST_PUGIXML_SOURCE "${xdg_pugixml}" CACHE PATH "" FORCE)
  endif()
  if(NOT EXISTS "${RAVELQUIST_PUGIXML_SOURCE}/src/pugixml.cpp")
    message(FATAL_ERROR "pugixml's source is not at '${RAVELQUIST_PUGIXML_SOURCE}': "
                        "run scripts/install-deps --tests, or set RAVELQUIST_PUGIXML_SOURCE")
  endif()
  add_library(pugixml STATIC "${RAVELQUIST_PUGIXML_SOURCE}/src/pugixml.cpp")
  target_include_directories(pugixml SYSTEM PUBLIC "${RAVELQUIST_PUGIXML_SOURCE}/src")
  add_library(pugixml::pugixml ALIAS pugixml)

  # Linked statically with the rest of the exe; libgpg-error needs Winsock.
  add_library(ravelquist::gcrypt INTERFACE IMPORTED)
  target_link_libraries(ravelquist::gcrypt INTERFACE gcrypt gpg-error ws2_32)
else()
  find_package(pugixml CONFIG REQUIRED)
  find_path(GCRYPT_INCLUDE_DIR gcrypt.h REQUIRED)
  find_library(GCRYPT_LIBRARY gcrypt REQUIRED)
  find_library(GPG_ERROR_LIBRARY gpg-error REQUIRED)
  add_library(ravelquist::gcrypt INTERFACE IMPORTED)
  target_include_directories(ravelquist::gcrypt INTERFACE ${GCRYPT_INCLUDE_DIR})
  target_link_libraries(ravelquist::gcrypt INTERFACE ${GCRYPT_LIBRARY} ${GPG_ERROR_LIBRARY})
endif()
