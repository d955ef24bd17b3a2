# cmake -DSOURCE=... -DFOLDER=... -DJOBS=n -P second_build.cmake: builds the
# packages of both presets once more in folders of their own, for the check
# that a second build gives the same bytes. Only what the packages hold is
# built, and an earlier second build is built on rather than started anew.
foreach(preset windows native)
  set(build ${FOLDER}/${preset})
  foreach(step "--preset;${preset};-B;${build}" "--build;${build};-j;${JOBS};--target;package_contents"
               "--build;${build};--target;package")
    execute_process(COMMAND ${CMAKE_COMMAND} ${step} WORKING_DIRECTORY ${SOURCE}
                    RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(failed)
      message(FATAL_ERROR "cmake ${step} failed:\n${output}")
    endif()
  endforeach()
endforeach()
