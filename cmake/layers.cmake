# Every folder of src/ is built as libraries of its own, and a folder may include only from the
# folders whose libraries it links (directly or through another). The `layering` test holds each
# folder's includes to that, so that no folder reaches up.

# Marks TARGET as the library (or one of the libraries) of FOLDER, a path under src/.
function(ravelquist_folder_library target folder)
  set_property(TARGET ${target} PROPERTY RAVELQUIST_FOLDER ${folder})
  set_property(GLOBAL APPEND PROPERTY RAVELQUIST_FOLDER_LIBRARIES ${target})
endfunction()

# The folders that TARGET's libraries reach, into VARIABLE.
function(_ravelquist_reached_folders target variable)
  set(reached "")
  set(pending ${target})
  set(seen "")
  list(LENGTH pending left)
  while(left GREATER 0)
    list(POP_FRONT pending current)
    list(LENGTH pending left)
    if(current IN_LIST seen OR NOT TARGET ${current})
      continue()
    endif()
    list(APPEND seen ${current})
    get_target_property(folder ${current} RAVELQUIST_FOLDER)
    if(folder)
      list(APPEND reached ${folder})
    endif()
    foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(links ${current} ${property})
      if(NOT links)
        continue()
      endif()
      foreach(link IN LISTS links)
        # An interface's private links come as $<LINK_ONLY:name>.
        string(REGEX REPLACE "^\\$<LINK_ONLY:([^>]+)>$" "\\1" link "${link}")
        list(APPEND pending ${link})
      endforeach()
      list(LENGTH pending left)
    endforeach()
  endwhile()
  list(REMOVE_DUPLICATES reached)
  set(${variable} ${reached} PARENT_SCOPE)
endfunction()

# Writes what each folder may include from and adds the test that checks it.
function(ravelquist_add_layering_test)
  get_property(libraries GLOBAL PROPERTY RAVELQUIST_FOLDER_LIBRARIES)
  set(table "")
  set(folders "")
  foreach(library ${libraries})
    get_target_property(folder ${library} RAVELQUIST_FOLDER)
    _ravelquist_reached_folders(${library} reached)
    string(MAKE_C_IDENTIFIER "${folder}" key)
    string(APPEND table "list(APPEND allowed_${key} ${reached})\n")
    list(APPEND folders ${folder})
  endforeach()
  list(REMOVE_DUPLICATES folders)
  string(APPEND table "set(folders ${folders})\n")
  file(WRITE ${PROJECT_BINARY_DIR}/layers.cmake "${table}")
  add_test(NAME layering
           COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR}
                   -DGENERATED=${PROJECT_BINARY_DIR}/generated
                   -DLAYERS=${PROJECT_BINARY_DIR}/layers.cmake
                   -P ${PROJECT_SOURCE_DIR}/cmake/check_layers.cmake)
endfunction()
