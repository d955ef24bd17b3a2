# libgcrypt (the dump hashes) and pugixml (the XML lists), from Debian's
# archive on both builds; nettle with zlib (the browser's dump hashes), which
# the native build checks against libgcrypt's.

if(WIN32)
  # Debian has no mingw build of pugixml: the Windows build compiles the same
  # version from Debian's source package, which scripts/install-deps fetches.
  ravelquist_debian_source(RAVELQUIST_PUGIXML_SOURCE pugixml pugixml src/pugixml.cpp)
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

  find_package(ZLIB REQUIRED)
  find_path(NETTLE_INCLUDE_DIR nettle/sha1.h REQUIRED)
  find_library(NETTLE_LIBRARY nettle REQUIRED)
  add_library(ravelquist::nettle INTERFACE IMPORTED)
  target_include_directories(ravelquist::nettle INTERFACE ${NETTLE_INCLUDE_DIR})
  target_link_libraries(ravelquist::nettle INTERFACE ${NETTLE_LIBRARY} ZLIB::ZLIB)
endif()
