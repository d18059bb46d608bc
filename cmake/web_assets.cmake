# Front-end files compiled into the binary.
#
# web/resources.list has one line per served file:
#   <url path> <content type> <page|image> <file>[,<file>...]
# The content type may contain spaces; files are relative to the repository
# root (node_modules/ included) and several files are concatenated in order.
# Blank lines and lines starting with '#' are skipped.
#
# The list is read at configure time for its file names (a change to it re-runs
# CMake); the generator cmake/embed_assets.cpp reads it again at build time and
# writes the bytes into a C++ source, so editing a listed file only regenerates
# that source.
set(CQ_RESOURCE_LIST ${CMAKE_SOURCE_DIR}/web/resources.list)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CQ_RESOURCE_LIST})

# Only the path and the files matter here; the ';' of content types would
# split CMake list items, so it is blanked before the text is cut into lines.
file(READ ${CQ_RESOURCE_LIST} cq_resource_text)
string(REPLACE ";" " " cq_resource_text "${cq_resource_text}")
string(REPLACE "\n" ";" cq_resource_lines "${cq_resource_text}")
set(cq_embed_deps "")
foreach(line IN LISTS cq_resource_lines)
  string(STRIP "${line}" line)
  if(line STREQUAL "" OR line MATCHES "^#")
    continue()
  endif()
  if(NOT line MATCHES "^([^ \t]+)[ \t]+(.+[^ \t])[ \t]+(page|image)[ \t]+([^ \t]+)$")
    message(FATAL_ERROR "web/resources.list: cannot read the line: ${line}")
  endif()
  set(url "${CMAKE_MATCH_1}")
  set(files "${CMAKE_MATCH_4}")
  string(REPLACE "," ";" file_list "${files}")
  foreach(f IN LISTS file_list)
    if(NOT EXISTS ${CMAKE_SOURCE_DIR}/${f})
      message(FATAL_ERROR "web/resources.list: ${url} names a missing file ${f}")
    endif()
    list(APPEND cq_embed_deps ${CMAKE_SOURCE_DIR}/${f})
  endforeach()
endforeach()
list(REMOVE_DUPLICATES cq_embed_deps)

# The generator runs at build time, so it is built for the build machine: a
# cross build is given one built there (scripts/windows.sh does).
if(CMAKE_CROSSCOMPILING)
  set(COPPERQUILL_HOST_EMBED_ASSETS "" CACHE FILEPATH "cmake/embed_assets.cpp built for the build machine")
  if(NOT EXISTS "${COPPERQUILL_HOST_EMBED_ASSETS}")
    message(FATAL_ERROR "A cross build needs COPPERQUILL_HOST_EMBED_ASSETS")
  endif()
  set(cq_embed_tool "${COPPERQUILL_HOST_EMBED_ASSETS}")
else()
  add_executable(cq_embed_assets ${CMAKE_SOURCE_DIR}/cmake/embed_assets.cpp)
  set(cq_embed_tool cq_embed_assets)
endif()

set(CQ_ASSET_SOURCES ${CMAKE_BINARY_DIR}/generated/web_assets_data.cpp)
add_custom_command(
  OUTPUT ${CQ_ASSET_SOURCES}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND ${cq_embed_tool} ${CQ_ASSET_SOURCES} ${CMAKE_SOURCE_DIR} ${CQ_RESOURCE_LIST}
  DEPENDS ${cq_embed_tool} ${CQ_RESOURCE_LIST} ${cq_embed_deps}
  COMMENT "Embedding the front-end files"
  VERBATIM)
