# THIRD-PARTY-NOTICES.txt: what the libraries built into a package ask to be
# passed on with it, for the Windows exe and for the page. Each library has a
# file in packaging/notices, taken in name order: a header of "Package:
# <Debian package>" (whose installed version fills @VERSION@ and
# @DEBIAN_VERSION@), "In: <packages>" (windows, site: those it is built into)
# and "Licence-Texts: <names>" (texts in packaging/notices/licenses appended
# once at the end), an empty line, then the notice. Adding a library is adding
# its file.

# Writes OUTPUT: HEAD (configured) and the notices of the libraries in
# PACKAGE, with NEWLINE (CRLF or LF) at the end of each line.
function(ravelquist_third_party_notices output package head newline)
  set(notices ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/notices)
  file(GLOB notice_files ${notices}/*.txt)
  list(SORT notice_files)
  configure_file(${head} ${output}.head @ONLY)
  file(READ ${output}.head text)
  file(REMOVE ${output}.head)
  set(texts "")
  foreach(notice_file ${notice_files})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${notice_file})
    file(READ ${notice_file} notice)
    string(FIND "${notice}" "\n\n" header_end)
    string(SUBSTRING "${notice}" 0 ${header_end} header)
    math(EXPR body_start "${header_end} + 2")
    string(SUBSTRING "${notice}" ${body_start} -1 body)
    if(NOT header MATCHES "(^|\n)In: ([^\n]+)")
      message(FATAL_ERROR "${notice_file} names no package it is In")
    endif()
    string(REPLACE " " ";" built_into "${CMAKE_MATCH_2}")
    if(NOT package IN_LIST built_into)
      continue()
    endif()
    if(NOT header MATCHES "(^|\n)Package: ([^\n]+)")
      message(FATAL_ERROR "${notice_file} names no Package in its header")
    endif()
    set(debian_package ${CMAKE_MATCH_2})
    execute_process(COMMAND dpkg-query -W -f=\${Version} ${debian_package}
                    OUTPUT_VARIABLE debian_version RESULT_VARIABLE failed ERROR_QUIET)
    if(failed OR debian_version STREQUAL "")
      message(FATAL_ERROR "The notices of the ${package} package give the version of the Debian "
                          "package ${debian_package}, which is not installed: run "
                          "scripts/install-deps --tests")
    endif()
    # 1:1.10.1-3+deb12u1 -> 1.10.1
    string(REGEX REPLACE "^[0-9]+:" "" version "${debian_version}")
    string(REGEX REPLACE "-[^-]*$" "" version "${version}")
    string(REPLACE "@VERSION@" "${version}" body "${body}")
    string(REPLACE "@DEBIAN_VERSION@" "${debian_version}" body "${body}")
    string(APPEND text "\n\n======================================================================\n\n${body}")
    if(header MATCHES "(^|\n)Licence-Texts: ([^\n]+)")
      string(REPLACE " " ";" wanted "${CMAKE_MATCH_2}")
      list(APPEND texts ${wanted})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES texts)
  foreach(name ${texts})
    file(READ ${notices}/licenses/${name}.txt licence)
    string(APPEND text "\n\n======================================================================\n\n"
                       "${name}, as named above:\n\n${licence}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${notices}/licenses/${name}.txt)
  endforeach()
  # Versions change with the installed packages.
  if(EXISTS /var/lib/dpkg/status)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS /var/lib/dpkg/status)
  endif()
  string(STRIP "${text}" text)
  string(APPEND text "\n")
  if(newline STREQUAL "CRLF")
    string(REPLACE "\n" "\r\n" text "${text}")
  endif()
  # Written only when it changes, so that the zip is not packed again for nothing.
  file(WRITE ${output}.new "${text}")
  configure_file(${output}.new ${output} COPYONLY)
  file(REMOVE ${output}.new)
endfunction()
