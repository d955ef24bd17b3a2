# ravelquist_debian_source(VARIABLE NAME FOLDER MARKER): the Windows build
# compiles a library Debian has no mingw build of from Debian's source
# package, which scripts/install-deps unpacks as FOLDER under the cache.
# Sets the cache path VARIABLE to the unpacked source, the folder that
# holds MARKER, or stops with what to do.
function(ravelquist_debian_source variable name folder marker)
  set(${variable} "" CACHE PATH "${name}'s unpacked source (holds ${marker})")
  # install-deps puts it under XDG_CACHE_HOME when that is set.
  set(xdg_source "$ENV{XDG_CACHE_HOME}/ravelquist/${folder}")
  if(NOT EXISTS "${${variable}}/${marker}" AND DEFINED ENV{XDG_CACHE_HOME}
     AND EXISTS "${xdg_source}/${marker}")
    set(${variable} "${xdg_source}" CACHE PATH "" FORCE)
  endif()
  if(NOT EXISTS "${${variable}}/${marker}")
    message(FATAL_ERROR "${name}'s source is not at '${${variable}}': "
                        "run scripts/install-deps --tests, or set ${variable}")
  endif()
endfunction()
