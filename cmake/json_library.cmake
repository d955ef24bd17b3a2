# nlohmann/json (the commands' JSON), header-only, from Debian's
# nlohmann-json3-dev on both builds.
add_library(ravelquist::json INTERFACE IMPORTED)
if(WIN32 OR EMSCRIPTEN)
  # The Debian package installs for the host alone. The header needs nothing
  # of the host, so the Windows and browser builds reach it through a folder that holds
  # only it: the rest of /usr/include must stay out of theirs.
  find_path(RAVELQUIST_NLOHMANN_INCLUDE nlohmann/json.hpp PATHS /usr/include
            NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH)
  if(NOT RAVELQUIST_NLOHMANN_INCLUDE)
    message(FATAL_ERROR "nlohmann/json.hpp not found: run scripts/install-deps (nlohmann-json3-dev)")
  endif()
  set(json_only ${PROJECT_BINARY_DIR}/json-include)
  file(MAKE_DIRECTORY ${json_only})
  file(CREATE_LINK ${RAVELQUIST_NLOHMANN_INCLUDE}/nlohmann ${json_only}/nlohmann SYMBOLIC)
  target_include_directories(ravelquist::json SYSTEM INTERFACE ${json_only})
else()
  find_package(nlohmann_json 3 REQUIRED)
  target_link_libraries(ravelquist::json INTERFACE nlohmann_json::nlohmann_json)
endif()
