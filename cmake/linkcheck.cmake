# Checks of the link graph: a library that must stay free of another one
# (the rules of the lobby and of the GUI, say) fails the configuration when
# any chain of links reaches it, so a new link that breaks the floors is seen
# at once, not when some program happens to need both.

# Every target that a target reaches through its links, directly or through
# other targets, private links of static libraries included.
function(palandry_reached_targets target out)
  set(_reached)
  set(_queue ${target})
  while(_queue)
    list(POP_FRONT _queue _current)
    get_target_property(_aliased ${_current} ALIASED_TARGET)
    if(_aliased)
      set(_current ${_aliased})
    endif()
    set(_links)
    get_target_property(_type ${_current} TYPE)
    get_target_property(_imported ${_current} IMPORTED)
    if(NOT _imported AND NOT _type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(_own ${_current} LINK_LIBRARIES)
      if(_own)
        list(APPEND _links ${_own})
      endif()
    endif()
    get_target_property(_interface ${_current} INTERFACE_LINK_LIBRARIES)
    if(_interface)
      list(APPEND _links ${_interface})
    endif()
    foreach(_link ${_links})
      # A private link of a static library travels as $<LINK_ONLY:name>.
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" _link "${_link}")
      if(TARGET ${_link} AND NOT _link IN_LIST _reached)
        list(APPEND _reached ${_link})
        list(APPEND _queue ${_link})
      endif()
    endforeach()
  endwhile()
  set(${out} ${_reached} PARENT_SCOPE)
endfunction()

# Fails the configuration when TARGET reaches any of the libraries named
# after it.
function(palandry_forbid_links target)
  palandry_reached_targets(${target} _reached)
  foreach(_forbidden ${ARGN})
    if(_forbidden IN_LIST _reached)
      message(FATAL_ERROR "${target} must not link ${_forbidden}, but its links reach it "
                          "(reached: ${_reached})")
    endif()
  endforeach()
endfunction()

# The same check once every target of the tree has its links: at the end of
# the top directory.
function(palandry_forbid_links_at_end target)
  # A deferred call reads its variables when it runs: the names are written
  # into it now.
  string(JOIN " " _names ${target} ${ARGN})
  cmake_language(EVAL CODE
    "cmake_language(DEFER DIRECTORY \"${CMAKE_SOURCE_DIR}\" CALL palandry_forbid_links ${_names})")
endfunction()

# Libraries in layers, named from the bottom up: each may link those below
# it but none above it, so no chain of links runs upwards and the layers
# cannot reach each other both ways. Checked once every target has its
# links.
function(palandry_forbid_upward_links_at_end)
  set(_above ${ARGN})
  foreach(_library ${ARGN})
    list(POP_FRONT _above)
    if(_above)
      palandry_forbid_links_at_end(${_library} ${_above})
    endif()
  endforeach()
endfunction()
