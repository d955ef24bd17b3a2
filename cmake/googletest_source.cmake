# GoogleTest and GoogleMock for the Windows build's unit tests: Debian ships
# no mingw build of them, but its googletest package holds their source,
# which compiles as it is. The targets take the names that find_package(GTest)
# gives the native build, so that the tests' CMake files serve both.
set(RAVELQUIST_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH
    "GoogleTest's source, as Debian's googletest package installs it")
if(NOT EXISTS "${RAVELQUIST_GOOGLETEST_SOURCE}/googletest/src/gtest-all.cc")
  message(FATAL_ERROR "GoogleTest's source is not at '${RAVELQUIST_GOOGLETEST_SOURCE}': "
                      "run scripts/install-deps --tests, or set RAVELQUIST_GOOGLETEST_SOURCE")
endif()

set(gtest_source ${RAVELQUIST_GOOGLETEST_SOURCE}/googletest)
set(gmock_source ${RAVELQUIST_GOOGLETEST_SOURCE}/googlemock)
# The "-all" files include the rest, each from its own folder.
add_library(gtest STATIC ${gtest_source}/src/gtest-all.cc)
target_include_directories(gtest SYSTEM PUBLIC ${gtest_source}/include PRIVATE ${gtest_source})
add_library(gtest_main STATIC ${gtest_source}/src/gtest_main.cc)
target_link_libraries(gtest_main PUBLIC gtest)
add_library(gmock STATIC ${gmock_source}/src/gmock-all.cc)
target_include_directories(gmock SYSTEM PUBLIC ${gmock_source}/include PRIVATE ${gmock_source})
target_link_libraries(gmock PUBLIC gtest)
foreach(library gtest gtest_main gmock)
  target_compile_options(${library} PRIVATE -w)  # its warnings are GoogleTest's to mend
  add_library(GTest::${library} ALIAS ${library})
endforeach()
