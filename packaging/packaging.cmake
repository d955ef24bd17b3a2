# What `cmake --build --preset windows --target package` (a zip) and
# `cmake --build --preset native --target package` (a tarball and a .deb)
# put in the packages.
set(CPACK_PACKAGE_NAME ravelquist)
set(CPACK_PACKAGE_VENDOR Thornbeckwork)
set(CPACK_PACKAGE_CONTACT "Thornbeckwork <ravelquist@thornbeckwork.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Back up Game Boy cartridges and saves through a serial cartridge reader")
set(CPACK_PACKAGE_DESCRIPTION
    "Ravelquist operates a Game Boy cartridge reader on a serial line at 57600\n\
baud: it shows the cartridge header, dumps the ROM to a .gb image, dumps the\n\
save RAM to a .sav image and writes a .sav image back into the save RAM.")
set(CPACK_STRIP_FILES ON)
set(packaging ${CMAKE_CURRENT_LIST_DIR})

if(WIN32)
  # Unzipped with Explorer's "Extract All", which makes a folder of its own.
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  install(TARGETS ravelquist RUNTIME DESTINATION .)
  # Notepad and the like want CRLF.
  configure_file(${packaging}/windows/README.txt ${PROJECT_BINARY_DIR}/packaging/README.txt
                 @ONLY NEWLINE_STYLE CRLF)
  configure_file(${packaging}/windows/config.ini ${PROJECT_BINARY_DIR}/packaging/config.ini
                 @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${PROJECT_BINARY_DIR}/packaging/README.txt ${PROJECT_BINARY_DIR}/packaging/config.ini
          DESTINATION .)
else()
  set(CPACK_GENERATOR TGZ)
  install(TARGETS ravelquist RUNTIME DESTINATION bin)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION share/doc/ravelquist)
  if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    install(FILES ${packaging}/linux/70-ravelquist.rules DESTINATION lib/udev/rules.d)
    # dpkg-shlibdeps works out the .deb's Depends from what the program links.
    find_program(RAVELQUIST_DPKG dpkg)
    find_program(RAVELQUIST_DPKG_SHLIBDEPS dpkg-shlibdeps)
    if(RAVELQUIST_DPKG AND NOT RAVELQUIST_DPKG_SHLIBDEPS)
      message(STATUS "No .deb: it needs dpkg-shlibdeps (apt-get install dpkg-dev)")
    elseif(RAVELQUIST_DPKG)
      list(APPEND CPACK_GENERATOR DEB)
      execute_process(COMMAND ${RAVELQUIST_DPKG} --print-architecture
                      OUTPUT_VARIABLE deb_architecture OUTPUT_STRIP_TRAILING_WHITESPACE)
      set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
      set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${deb_architecture})
      set(CPACK_DEBIAN_FILE_NAME
          ${CPACK_PACKAGE_NAME}_${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}_${deb_architecture}.deb)
      set(RAVELQUIST_DEB ${PROJECT_BINARY_DIR}/${CPACK_DEBIAN_FILE_NAME})
      set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
      set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
      set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
      set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
    endif()
  endif()
endif()
set(RAVELQUIST_TARBALL ${PROJECT_BINARY_DIR}/${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${CMAKE_SYSTEM_NAME}.tar.gz)
include(CPack)
