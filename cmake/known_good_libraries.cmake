# libgcrypt (the dump hashes) and pugixml (the XML lists), from Debian's
# archive on both builds; nettle with zlib (the browser's dump hashes), which
# the native build checks against libgcrypt's.

if(WIN32 OR EMSCRIPTEN)
  # Debian has no mingw or WebAssembly build of pugixml: the Windows and
  # browser builds compile the same version from Debian's source package,
  # which scripts/install-deps fetches.
  ravelquist_debian_source(RAVELQUIST_PUGIXML_SOURCE pugixml pugixml src/pugixml.cpp)
  add_library(pugixml STATIC "${RAVELQUIST_PUGIXML_SOURCE}/src/pugixml.cpp")
  target_include_directories(pugixml SYSTEM PUBLIC "${RAVELQUIST_PUGIXML_SOURCE}/src")
  add_library(pugixml::pugixml ALIAS pugixml)
endif()

if(EMSCRIPTEN)
  # libgcrypt does not build for WebAssembly; nettle does, without its
  # assembler, from Debian's source package, which scripts/install-deps
  # fetches. Its own configure and make build it; only the hashes are wanted.
  include(ExternalProject)
  ravelquist_debian_source(RAVELQUIST_NETTLE_SOURCE nettle nettle sha1.c)
  set(nettle_build ${PROJECT_BINARY_DIR}/nettle)
  ExternalProject_Add(nettle_library
    SOURCE_DIR "${RAVELQUIST_NETTLE_SOURCE}"
    BINARY_DIR "${nettle_build}"
    CONFIGURE_COMMAND emconfigure <SOURCE_DIR>/configure --host=wasm32-unknown-emscripten
                      --disable-assembler --disable-shared --disable-documentation
                      --disable-openssl --disable-public-key
    BUILD_COMMAND emmake make libnettle.a
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS "${nettle_build}/libnettle.a")
  # Its headers are included as <nettle/...>, and sit at the top of the source.
  set(nettle_include ${PROJECT_BINARY_DIR}/nettle-include)
  file(MAKE_DIRECTORY ${nettle_include})
  file(CREATE_LINK "${RAVELQUIST_NETTLE_SOURCE}" ${nettle_include}/nettle SYMBOLIC)
  add_library(ravelquist_nettle STATIC IMPORTED GLOBAL)
  set_target_properties(ravelquist_nettle PROPERTIES IMPORTED_LOCATION "${nettle_build}/libnettle.a")
  target_include_directories(ravelquist_nettle SYSTEM INTERFACE ${nettle_include})
  target_link_libraries(ravelquist_nettle INTERFACE zlib)  # its CRC32
  add_dependencies(ravelquist_nettle nettle_library)
  add_library(ravelquist::nettle ALIAS ravelquist_nettle)
elseif(WIN32)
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
