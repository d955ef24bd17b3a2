# libpng with zlib (the photos' PNG files), from Debian's archive on both
# builds: ravelquist::png.

if(WIN32 OR EMSCRIPTEN)
  # Debian has no mingw or WebAssembly build of libpng: those builds compile
  # its C sources from Debian's source package, which scripts/install-deps
  # fetches, against zlib from libz-mingw-w64-dev on Windows and, in the
  # browser, from zlib's source package too.
  enable_language(C)
  ravelquist_debian_source(RAVELQUIST_LIBPNG_SOURCE libpng libpng1.6 png.c)
  if(EMSCRIPTEN)
    ravelquist_debian_source(RAVELQUIST_ZLIB_SOURCE zlib zlib crc32.c)
    set(zlib_sources adler32.c compress.c crc32.c deflate.c infback.c inffast.c inflate.c
                     inftrees.c trees.c uncompr.c zutil.c)
    list(TRANSFORM zlib_sources PREPEND "${RAVELQUIST_ZLIB_SOURCE}/")
    add_library(zlib STATIC ${zlib_sources})
    target_include_directories(zlib SYSTEM PUBLIC "${RAVELQUIST_ZLIB_SOURCE}")
    target_compile_options(zlib PRIVATE -w)  # its warnings are zlib's to mend
    set(RAVELQUIST_ZLIB zlib)
    set(RAVELQUIST_ZLIB_INCLUDE_DIR "${RAVELQUIST_ZLIB_SOURCE}")
  else()
    find_library(RAVELQUIST_ZLIB NAMES libz.a REQUIRED)  # the static one, not the DLL's
    find_path(RAVELQUIST_ZLIB_INCLUDE_DIR zlib.h REQUIRED)
  endif()

  # The build-time configuration that libpng ships ready made: every
  # standard feature, no hardware-specific code.
  set(libpng_config ${PROJECT_BINARY_DIR}/generated/libpng)
  configure_file("${RAVELQUIST_LIBPNG_SOURCE}/scripts/pnglibconf.h.prebuilt"
                 "${libpng_config}/pnglibconf.h" COPYONLY)
  set(libpng_sources png.c pngerror.c pngget.c pngmem.c pngpread.c pngread.c pngrio.c
                     pngrtran.c pngrutil.c pngset.c pngtrans.c pngwio.c pngwrite.c pngwtran.c
                     pngwutil.c)
  list(TRANSFORM libpng_sources PREPEND "${RAVELQUIST_LIBPNG_SOURCE}/")
  add_library(libpng STATIC ${libpng_sources})
  target_include_directories(libpng SYSTEM PUBLIC "${RAVELQUIST_LIBPNG_SOURCE}" "${libpng_config}"
                                                  "${RAVELQUIST_ZLIB_INCLUDE_DIR}")
  target_compile_options(libpng PRIVATE -w)  # its warnings are libpng's to mend
  target_link_libraries(libpng PUBLIC "${RAVELQUIST_ZLIB}")
  add_library(ravelquist::png ALIAS libpng)
else()
  find_package(PNG REQUIRED)
  add_library(ravelquist_png INTERFACE)
  target_link_libraries(ravelquist_png INTERFACE PNG::PNG)
  add_library(ravelquist::png ALIAS ravelquist_png)
endif()
