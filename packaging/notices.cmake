# THIRD-PARTY-NOTICES.txt: what the libraries linked into the Windows exe ask
# to be passed on with it. Each library has a file in packaging/notices, taken
# in name order: a header of "Package: <Debian package>" (whose installed
# version fills @VERSION@ and @DEBIAN_VERSION@) and "Licence-Texts: <names>"
# (texts in packaging/notices/licenses appended once at the end), an empty
# line, then the notice. Adding a library is adding its file.

function(ravelquist_third_party_notices output)
  set(notices ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/notices)
  file(GLOB notice_files ${notices}/*.txt)
  list(SORT notice_files)
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/windows/THIRD-PARTY-NOTICES.txt
                 ${output}.head @ONLY)
  file(READ ${output}.head text)
  file(REMOVE ${output}.head)
  set(texts "")
  foreach(notice_file ${notice_files})
    file(READ ${notice_file} notice)
    string(FIND "${notice}" "\n\n" header_end)
    string(SUBSTRING "${notice}" 0 ${header_end} header)
    math(EXPR body_start "${header_end} + 2")
    string(SUBSTRING "${notice}" ${body_start} -1 body)
    if(NOT header MATCHES "(^|\n)Package: ([^\n]+)")
      message(FATAL_ERROR "${notice_file} names no Package in its header")
    endif()
    set(package ${CMAKE_MATCH_2})
    execute_process(COMMAND dpkg-query -W -f=\${Version} ${package}
                    OUTPUT_VARIABLE debian_version RESULT_VARIABLE failed ERROR_QUIET)
    if(failed OR debian_version STREQUAL "")
      message(FATAL_ERROR "The Windows package's notices give the version of the Debian package "
                          "${package}, which is not installed: run scripts/install-deps --tests")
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
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${notice_file})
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
  string(REPLACE "\n" "\r\n" text "${text}")
  # Written only when it changes, so that the zip is not packed again for nothing.
  file(WRITE ${output}.new "${text}")
  configure_file(${output}.new ${output} COPYONLY)
  file(REMOVE ${output}.new)
endfunction()
