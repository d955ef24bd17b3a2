# What `cmake --build --preset windows --target package` (a zip) and
# `cmake --build --preset native --target package` (a tarball and a .deb)
# put in the packages.
set(CPACK_PACKAGE_NAME ravelquist)
set(CPACK_PACKAGE_VENDOR Thornbeckwork)
set(RAVELQUIST_MAINTAINER "Thornbeckwork <ravelquist@thornbeckwork.invalid>" CACHE STRING
    "Who the .deb names as its maintainer: Name <address>")
set(CPACK_PACKAGE_CONTACT "${RAVELQUIST_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Back up Game Boy cartridges and saves through a serial cartridge reader")
set(CPACK_PACKAGE_DESCRIPTION
    "Ravelquist operates a Game Boy cartridge reader on a serial line at 57600\n\
baud: it shows the cartridge header, dumps the ROM to a .gb image, dumps the\n\
save RAM to a .sav image and writes a .sav image back into the save RAM.")
set(CPACK_STRIP_FILES ON)
set(packaging ${CMAKE_CURRENT_LIST_DIR})
set(packaged ${PROJECT_BINARY_DIR}/packaging)

# `--target package` builds what the packages hold, not every test and
# benchmark first: package_contents, which cpack builds before it installs.
# (So `--target install` builds nothing either: build first.)
set(CMAKE_SKIP_PACKAGE_ALL_DEPENDENCY ON)
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
add_custom_target(package_contents DEPENDS ravelquist)
set(CPACK_INSTALL_COMMANDS "${CMAKE_COMMAND} --build ${PROJECT_BINARY_DIR} --target package_contents")

# The same bytes from every build of a commit: the commit's time on every
# file, entries in order, owned by root.
configure_file(${packaging}/cpack_project.cmake.in ${packaged}/cpack_project.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${packaged}/cpack_project.cmake)

# gzip -9n: the best compression and no name or time in the header.
function(ravelquist_gzip source target)
  add_custom_command(OUTPUT ${target}
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${source} -DTARGET=${target} -P ${packaging}/gzip.cmake
    DEPENDS ${source} ${packaging}/gzip.cmake
    VERBATIM)
  get_filename_component(name ${target} NAME)
  add_custom_target(gzip_${name} DEPENDS ${target})
  add_dependencies(package_contents gzip_${name})
endfunction()

if(WIN32)
  # Unzipped with Explorer's "Extract All", which makes a folder of its own.
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  install(TARGETS ravelquist RUNTIME DESTINATION .)
  # Notepad and the like want CRLF.
  configure_file(${packaging}/windows/README.txt ${packaged}/README.txt @ONLY NEWLINE_STYLE CRLF)
  configure_file(${packaging}/windows/config.ini ${packaged}/config.ini @ONLY NEWLINE_STYLE CRLF)
  configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${packaged}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
  include(${packaging}/notices.cmake)
  ravelquist_third_party_notices(${packaged}/THIRD-PARTY-NOTICES.txt windows
                                 ${packaging}/windows/THIRD-PARTY-NOTICES.txt CRLF)
  install(FILES ${packaged}/README.txt ${packaged}/config.ini ${packaged}/LICENSE.txt
                ${packaged}/THIRD-PARTY-NOTICES.txt
          DESTINATION .)
else()
  set(CPACK_GENERATOR TGZ)
  install(TARGETS ravelquist RUNTIME DESTINATION bin)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${packaging}/linux/copyright
          DESTINATION share/doc/ravelquist)
  # README links into docs/, so its pages go beside it.
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION share/doc/ravelquist/docs
          FILES_MATCHING PATTERN "*.md" PATTERN "*.png")
  ravelquist_gzip(${PROJECT_SOURCE_DIR}/docs/ravelquist.1 ${packaged}/ravelquist.1.gz)
  install(FILES ${packaged}/ravelquist.1.gz DESTINATION share/man/man1)
  install(FILES ${packaging}/linux/ravelquist.bash-completion
          DESTINATION share/bash-completion/completions RENAME ravelquist)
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
      set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${RAVELQUIST_MAINTAINER}")
      set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
      set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
      set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
      set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
      # A Debian changelog of one entry, this version, dated by the commit.
      string(TIMESTAMP changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
      configure_file(${packaging}/linux/changelog.Debian.in ${packaged}/changelog.Debian @ONLY)
      ravelquist_gzip(${packaged}/changelog.Debian ${packaged}/changelog.Debian.gz)
      install(FILES ${packaged}/changelog.Debian.gz DESTINATION share/doc/ravelquist)
      install(FILES ${packaging}/linux/lintian-overrides
              DESTINATION share/lintian/overrides RENAME ravelquist)
    endif()
  endif()
endif()
set(RAVELQUIST_TARBALL ${PROJECT_BINARY_DIR}/${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${CMAKE_SYSTEM_NAME}.tar.gz)
include(CPack)
