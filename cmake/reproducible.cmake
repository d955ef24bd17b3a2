# Builds of one commit give the same bytes wherever and whenever they run: no
# build folder in the binaries, no time of building in them or the packages.

# The time the packages and their files carry: the commit's, else the
# SOURCE_DATE_EPOCH given, else (a tree without git, such as an unpacked
# source tarball) the time of this project's CMakeLists.txt.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(RAVELQUIST_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
else()
  find_package(Git QUIET)
  set(commit_time "")
  if(GIT_EXECUTABLE)
    execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE commit_time OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE git_failed ERROR_QUIET)
    execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --absolute-git-dir
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE git_dir OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(git_failed)
      set(commit_time "")
    elseif(EXISTS "${git_dir}/logs/HEAD")
      # A new commit or checkout configures again.
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${git_dir}/logs/HEAD")
    endif()
  endif()
  if(commit_time MATCHES "^[0-9]+$")
    set(RAVELQUIST_SOURCE_DATE_EPOCH ${commit_time})
  else()
    file(TIMESTAMP ${PROJECT_SOURCE_DIR}/CMakeLists.txt RAVELQUIST_SOURCE_DATE_EPOCH "%s" UTC)
  endif()
endif()

# string(TIMESTAMP) gives this time from here on.
set(ENV{SOURCE_DATE_EPOCH} ${RAVELQUIST_SOURCE_DATE_EPOCH})

# Paths in debug information and __FILE__ relative to the source and build
# folders (the build folder last: it lies inside the source folder).
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=
                    -ffile-prefix-map=${PROJECT_BINARY_DIR}/=)
if(WIN32)
  # The PE header's time stamp would be the time of linking.
  add_link_options(-Wl,--no-insert-timestamp)
endif()
