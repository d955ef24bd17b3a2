# Makes the Wine prefix that every wine test's light prefix builds on, once
# per build tree. Run by the wine.prefix test with -DPREFIX, -DWINEBOOT and
# -DWINESERVER.
set(ready ${PREFIX}/.ravelquist-ready)
if(EXISTS ${ready})
  return()
endif()

# Wine keeps its server socket under TMPDIR, and wineboot's menu builder
# writes into HOME and the XDG folders: all of it stays beside the prefix.
set(host ${PREFIX}-host)
file(REMOVE_RECURSE ${PREFIX} ${host})
file(MAKE_DIRECTORY ${host}/tmp ${host}/home)
# No Mono or Gecko: nothing here needs them, and their installers would ask.
set(wine_env WINEPREFIX=${PREFIX} WINEDEBUG=-all
    "WINEDLLOVERRIDES=mscoree,mshtml=;winemenubuilder.exe=d" DISPLAY=
    TMPDIR=${host}/tmp HOME=${host}/home XDG_CONFIG_HOME=${host}/home/.config
    XDG_DATA_HOME=${host}/home/.local/share XDG_CACHE_HOME=${host}/home/.cache)
execute_process(COMMAND ${CMAKE_COMMAND} -E env ${wine_env} ${WINEBOOT} -i RESULT_VARIABLE booted)
# The registry files are written only when the server ends.
execute_process(COMMAND ${CMAKE_COMMAND} -E env ${wine_env} ${WINESERVER} -w)
if(NOT booted EQUAL 0 OR NOT EXISTS ${PREFIX}/system.reg OR NOT EXISTS ${PREFIX}/user.reg)
  message(FATAL_ERROR "wineboot -i could not make the prefix ${PREFIX} (status ${booted})")
endif()
file(TOUCH ${ready})
