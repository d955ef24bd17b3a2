# Makes the Wine prefix that every wine test's light prefix builds on, once
# per build tree. Run by the wine.prefix test with -DPREFIX, -DWINEBOOT and
# -DWINESERVER.
set(ready ${PREFIX}/.ravelquist-ready)
if(EXISTS ${ready})
  return()
endif()

file(REMOVE_RECURSE ${PREFIX})
# No Mono or Gecko: nothing here needs them, and their installers would ask.
set(wine_env WINEPREFIX=${PREFIX} WINEDEBUG=-all "WINEDLLOVERRIDES=mscoree,mshtml=" DISPLAY=)
execute_process(COMMAND ${CMAKE_COMMAND} -E env ${wine_env} ${WINEBOOT} -i RESULT_VARIABLE booted)
# The registry files are written only when the server ends.
execute_process(COMMAND ${CMAKE_COMMAND} -E env ${wine_env} ${WINESERVER} -w)
if(NOT booted EQUAL 0 OR NOT EXISTS ${PREFIX}/system.reg OR NOT EXISTS ${PREFIX}/user.reg)
  message(FATAL_ERROR "wineboot -i could not make the prefix ${PREFIX} (status ${booted})")
endif()
file(TOUCH ${ready})
