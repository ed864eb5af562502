# Fails when a source file includes a header from above its layer:
# platform includes nothing from font, render, ansi, demo or the tools; font
# nothing from render, ansi, demo or the tools; render nothing from ansi,
# demo or the tools; ansi nothing from demo or the tools; demo nothing from
# ansi; the tools nothing from demo. An include is judged by the file it
# names, "dir/x.hpp" from the source root or a path relative to the
# including file, so "../render/x.hpp" counts as render.
#
#   cmake -DSOURCE_DIR=<root> -P layering.cmake   scans the tree at root
#   cmake -DSELF_TEST_DIR=<dir> -P layering.cmake writes a tree with one
#       include against each rule and one allowed include into dir, and
#       fails unless the scan finds exactly the former

cmake_minimum_required(VERSION 3.20)

# The layer of a path relative to the root: platform, font, render, ansi,
# demo, tools, or "" for anything else.
function(layer_of relpath out)
  string(REGEX MATCH "^(platform|font|render|ansi|demo|tools)/" top "${relpath}")
  string(REGEX REPLACE "/$" "" top "${top}")
  set(${out} "${top}" PARENT_SCOPE)
endfunction()

set(forbidden_platform font render ansi demo tools)
set(forbidden_font render ansi demo tools)
set(forbidden_render ansi demo tools)
set(forbidden_ansi demo tools)
set(forbidden_demo ansi)
set(forbidden_tools demo)

# Sets out to the list of "file:line: includes target" found under root.
function(scan root out)
  set(found "")
  file(GLOB_RECURSE sources RELATIVE "${root}"
    "${root}/platform/*" "${root}/font/*" "${root}/render/*" "${root}/ansi/*" "${root}/demo/*" "${root}/tools/*")
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.(c|cc|cpp|h|hpp)$")
      continue()
    endif()
    layer_of("${source}" from)
    get_filename_component(dir "${source}" DIRECTORY)
    # One list element a line: the characters that would split or bind
    # list elements differently are of no use here.
    file(READ "${root}/${source}" content)
    string(REGEX REPLACE "[][;\\]" "_" content "${content}")
    string(REPLACE "\n" ";" lines "${content}")
    set(number 0)
    foreach(line IN LISTS lines)
      math(EXPR number "${number} + 1")
      if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]+)[\">]")
        continue()
      endif()
      set(named "${CMAKE_MATCH_1}")
      if(EXISTS "${root}/${dir}/${named}")
        set(target "${dir}/${named}")
      else()
        set(target "${named}")
      endif()
      cmake_path(NORMAL_PATH target)
      layer_of("${target}" to)
      if(to AND to IN_LIST forbidden_${from})
        list(APPEND found "${source}:${number}: includes ${target}")
      endif()
    endforeach()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

if(DEFINED SELF_TEST_DIR)
  set(root "${SELF_TEST_DIR}")
  file(REMOVE_RECURSE "${root}")
  file(WRITE "${root}/platform/a.cpp" "#include \"font/f.hpp\"\n#include \"platform/p.hpp\"\n")
  file(WRITE "${root}/platform/p.hpp" "#include <render/r.hpp>\n")
  file(WRITE "${root}/font/f.hpp" "  #  include \"../render/r.hpp\"\n#include \"../platform/p.hpp\"\n")
  file(WRITE "${root}/render/r.hpp" "#include \"demo/d.hpp\"\n#include \"font/f.hpp\"\n")
  file(WRITE "${root}/tools/t/t.cpp" "#include \"demo/d.hpp\"\n#include \"render/r.hpp\"\n")
  file(WRITE "${root}/demo/d.hpp" "#include \"render/r.hpp\"\n#include \"ansi/a.hpp\"\n")
  file(WRITE "${root}/ansi/a.hpp" "#include \"render/r.hpp\"\n#include \"tools/t/t.hpp\"\n#include \"../demo/d.hpp\"\n")
  file(WRITE "${root}/ansi/b.cpp" "#include \"ansi/a.hpp\"\n#include \"font/f.hpp\"\n")
  file(WRITE "${root}/tools/t/t.hpp" "#include \"ansi/a.hpp\"\n")
  file(APPEND "${root}/render/r.hpp" "#include <ansi/a.hpp>\n")
  file(APPEND "${root}/font/f.hpp" "#include \"ansi/a.hpp\"\n")
  file(APPEND "${root}/platform/p.hpp" "#include \"../ansi/a.hpp\"\n")
  scan("${root}" found)
  set(expected
    "ansi/a.hpp:2: includes tools/t/t.hpp"
    "ansi/a.hpp:3: includes demo/d.hpp"
    "demo/d.hpp:2: includes ansi/a.hpp"
    "font/f.hpp:1: includes render/r.hpp"
    "font/f.hpp:3: includes ansi/a.hpp"
    "platform/a.cpp:1: includes font/f.hpp"
    "platform/p.hpp:1: includes render/r.hpp"
    "platform/p.hpp:2: includes ansi/a.hpp"
    "render/r.hpp:1: includes demo/d.hpp"
    "render/r.hpp:3: includes ansi/a.hpp"
    "tools/t/t.cpp:1: includes demo/d.hpp")
  list(SORT found)
  if(NOT found STREQUAL expected)
    string(REPLACE ";" "\n  " found "${found}")
    message(FATAL_ERROR "the scan of the sample tree found:\n  ${found}")
  endif()
  file(REMOVE_RECURSE "${root}")
  return()
endif()

if(NOT DEFINED SOURCE_DIR)
  message(FATAL_ERROR "give -DSOURCE_DIR=<root> or -DSELF_TEST_DIR=<dir>")
endif()
scan("${SOURCE_DIR}" found)
if(found)
  string(REPLACE ";" "\n  " found "${found}")
  message(FATAL_ERROR "includes against the layering:\n  ${found}")
endif()
