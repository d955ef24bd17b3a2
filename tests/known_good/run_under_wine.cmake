# Runs one of the Windows build's check programs under Wine in a light
# prefix of its own (beside the shared one) and a scratch folder, then
# removes both.
# -DEXE, -DWINE, -DWINESERVER, -DSHARED_PREFIX and -DSCRATCH.
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH}/prefix/dosdevices ${SCRATCH}/work ${SCRATCH}/tmp ${SCRATCH}/home)
foreach(file system.reg user.reg userdef.reg .update-timestamp)
  file(COPY ${SHARED_PREFIX}/${file} DESTINATION ${SCRATCH}/prefix)
endforeach()
file(CREATE_LINK ${SHARED_PREFIX}/drive_c ${SCRATCH}/prefix/drive_c SYMBOLIC)
file(CREATE_LINK ../drive_c ${SCRATCH}/prefix/dosdevices/c: SYMBOLIC)
file(CREATE_LINK / ${SCRATCH}/prefix/dosdevices/z: SYMBOLIC)

# Wine keeps its server socket under TMPDIR and writes menus under HOME: both
# stay in the scratch folder, which goes at the end.
set(wine_env WINEPREFIX=${SCRATCH}/prefix WINEDEBUG=-all DISPLAY=
    WINEDLLOVERRIDES=winemenubuilder.exe=d TMPDIR=${SCRATCH}/tmp HOME=${SCRATCH}/home
    XDG_CONFIG_HOME=${SCRATCH}/home/.config XDG_DATA_HOME=${SCRATCH}/home/.local/share
    XDG_CACHE_HOME=${SCRATCH}/home/.cache)
execute_process(COMMAND ${CMAKE_COMMAND} -E env ${wine_env} ${WINE} ${EXE}
                WORKING_DIRECTORY ${SCRATCH}/work RESULT_VARIABLE status)
execute_process(COMMAND ${CMAKE_COMMAND} -E env ${wine_env} ${WINESERVER} -k)
execute_process(COMMAND ${CMAKE_COMMAND} -E env ${wine_env} ${WINESERVER} -w)
file(REMOVE_RECURSE ${SCRATCH})
if(NOT status EQUAL 0)
  get_filename_component(check ${EXE} NAME)
  message(FATAL_ERROR "${check} under Wine ended with ${status}")
endif()
