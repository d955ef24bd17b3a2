# cmake -DSOURCE=file -DTARGET=file.gz -P gzip.cmake: gzip -9n, so that the
# same file always gives the same bytes.
execute_process(COMMAND gzip -9n -c ${SOURCE} OUTPUT_FILE ${TARGET} RESULT_VARIABLE failed)
if(failed)
  file(REMOVE ${TARGET})
  message(FATAL_ERROR "gzip -9n ${SOURCE} failed")
endif()
