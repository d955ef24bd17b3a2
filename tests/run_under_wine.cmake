# Runs a program of the Windows build under Wine in a light prefix of its own
# (beside the shared one) and a scratch folder, then removes both; fails when
# the program ends with a status other than 0.
# -DEXE, -DARGUMENTS (a list, may be empty), -DWINE, -DWINESERVER,
# -DSHARED_PREFIX and -DSCRATCH; -DUNIX_LINKS_MAKER names the native
# make_unix_links when the program wants its links (see tests/host/unix_links.h).
if(NOT EXISTS ${EXE})
  message(FATAL_ERROR "${EXE} is not built: cmake --build --preset windows")
endif()
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH}/prefix/dosdevices ${SCRATCH}/work ${SCRATCH}/temp ${SCRATCH}/tmp
                    ${SCRATCH}/home)
foreach(file system.reg user.reg userdef.reg .update-timestamp)
  file(COPY ${SHARED_PREFIX}/${file} DESTINATION ${SCRATCH}/prefix)
endforeach()
file(CREATE_LINK ${SHARED_PREFIX}/drive_c ${SCRATCH}/prefix/drive_c SYMBOLIC)
file(CREATE_LINK ../drive_c ${SCRATCH}/prefix/dosdevices/c: SYMBOLIC)
file(CREATE_LINK / ${SCRATCH}/prefix/dosdevices/z: SYMBOLIC)

# The program's temporary files (its own and GoogleTest's) go into the
# scratch folder, not into the shared prefix's drive C: Wine takes TEMP and
# TMP from the registry, whatever the environment says.
file(READ ${SCRATCH}/prefix/user.reg registry)
string(REGEX REPLACE "\n\"(TEMP|TMP)\"=\"[^\n]*\"" "\n\"\\1\"=\"<temp>\"" registry "${registry}")
string(REPLACE "/" "\\\\" temp "Z:${SCRATCH}/temp")  # the registry doubles each backslash
string(REPLACE "<temp>" "${temp}" registry "${registry}")
file(WRITE ${SCRATCH}/prefix/user.reg "${registry}")

set(links_env "")
if(UNIX_LINKS_MAKER)
  file(MAKE_DIRECTORY ${SCRATCH}/links)
  execute_process(COMMAND ${UNIX_LINKS_MAKER} ${SCRATCH}/links RESULT_VARIABLE made)
  if(NOT made EQUAL 0)
    message(FATAL_ERROR "${UNIX_LINKS_MAKER} ended with ${made}")
  endif()
  set(links_env RAVELQUIST_UNIX_LINKS=Z:${SCRATCH}/links)
endif()

# Wine keeps its server socket under TMPDIR and writes menus under HOME: both
# stay in the scratch folder, which goes at the end. Without a UTF-8 locale
# Wine refuses names outside ASCII; LC_ALL wins over a caller's LC_CTYPE.
set(wine_env LC_ALL=C.UTF-8 WINEPREFIX=${SCRATCH}/prefix WINEDEBUG=-all DISPLAY=
    WINEDLLOVERRIDES=winemenubuilder.exe=d TMPDIR=${SCRATCH}/tmp HOME=${SCRATCH}/home
    XDG_CONFIG_HOME=${SCRATCH}/home/.config XDG_DATA_HOME=${SCRATCH}/home/.local/share
    XDG_CACHE_HOME=${SCRATCH}/home/.cache LANG=C.UTF-8 ${links_env})
execute_process(COMMAND ${CMAKE_COMMAND} -E env ${wine_env} ${WINE} ${EXE} ${ARGUMENTS}
                WORKING_DIRECTORY ${SCRATCH}/work RESULT_VARIABLE status)
execute_process(COMMAND ${CMAKE_COMMAND} -E env ${wine_env} ${WINESERVER} -k)
execute_process(COMMAND ${CMAKE_COMMAND} -E env ${wine_env} ${WINESERVER} -w)
file(REMOVE_RECURSE ${SCRATCH})
if(NOT status EQUAL 0)
  get_filename_component(name ${EXE} NAME)
  message(FATAL_ERROR "${name} under Wine ended with ${status}")
endif()
