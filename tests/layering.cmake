# Fails when a source file includes a header from above its layer. The
# layers, lowest first:
#   text                the text every layer uses; includes nothing of ours
#   platform/files      the stand-in machine's rooms, in this order: each
#   platform/screen     includes only the rooms below it (and text), and
#   platform/keyboard   none of them anything of font, render, ansi, demo
#   platform/window     or the tools
#   font, render, ansi  each includes nothing of the ones after it, nor of
#                       demo or the tools
#   demo                nothing of ansi
#   tools               nothing of demo
# Every layer may include text. A source file in platform/ outside the four
# rooms is a fault too, so that a new room is placed in the order before it
# is used. An include is judged by the file it names, "dir/x.hpp" from the
# source root or a path relative to the including file, so
# "../render/x.hpp" counts as render.
#
#   cmake -DSOURCE_DIR=<root> -P layering.cmake   scans the tree at root
#   cmake -DSELF_TEST_DIR=<dir> -P layering.cmake writes a tree with
#       includes against each rule and allowed ones into dir, and fails
#       unless the scan finds exactly the former

cmake_minimum_required(VERSION 3.20)

set(platform_rooms files screen keyboard window)

# The layer of a path relative to the root: text, platform/<room>, font,
# render, ansi, demo, tools; "platform" for a path in platform/ outside the
# rooms; "" for anything else.
function(layer_of relpath out)
  string(REGEX MATCH "^(text|platform|font|render|ansi|demo|tools)/" top "${relpath}")
  string(REGEX REPLACE "/$" "" top "${top}")
  if(top STREQUAL "platform")
    string(REGEX MATCH "^platform/([^/]+)/" room "${relpath}")
    if(room AND CMAKE_MATCH_1 IN_LIST platform_rooms)
      set(top "platform/${CMAKE_MATCH_1}")
    endif()
  endif()
  set(${out} "${top}" PARENT_SCOPE)
endfunction()

set(above_platform font render ansi demo tools)
set(forbidden_text platform platform/files platform/screen platform/keyboard platform/window ${above_platform})
set(forbidden_platform/files platform platform/screen platform/keyboard platform/window ${above_platform})
set(forbidden_platform/screen platform platform/keyboard platform/window ${above_platform})
set(forbidden_platform/keyboard platform platform/window ${above_platform})
set(forbidden_platform/window platform ${above_platform})
set(forbidden_font render ansi demo tools)
set(forbidden_render ansi demo tools)
set(forbidden_ansi demo tools)
set(forbidden_demo ansi)
set(forbidden_tools demo)

# Sets out to the list of "file:line: includes target" found under root,
# and "file: in no room of platform/" for each source there outside them.
function(scan root out)
  set(found "")
  file(GLOB_RECURSE sources RELATIVE "${root}" "${root}/text/*" "${root}/platform/*" "${root}/font/*"
    "${root}/render/*" "${root}/ansi/*" "${root}/demo/*" "${root}/tools/*")
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.(c|cc|cpp|h|hpp)$")
      continue()
    endif()
    layer_of("${source}" from)
    if(from STREQUAL "platform")
      list(APPEND found "${source}: in no room of platform/")
      continue()
    endif()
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
  # Each file's includes, one list element a line; the faults expected are
  # listed beside them.
  set(tree
    "text/t.hpp" "#include \"text/u.hpp\"|#include \"platform/files/f.hpp\"|#include <font/b.hpp>|#include \"tools/o/o.hpp\""
    "text/u.cpp" "#include \"text/t.hpp\"|#include \"../platform/window/w.hpp\"|#include <cstdio>|#include <SDL.h>"
    "platform/files/f.hpp" "#include \"text/t.hpp\"|#include \"platform/screen/s.hpp\"|#include \"../window/w.hpp\""
    "platform/files/g.cpp" "#include \"platform/files/f.hpp\"|#include \"platform/keyboard/k.hpp\"|#include \"render/r.hpp\""
    "platform/screen/s.hpp" "#include \"platform/files/f.hpp\"|#include \"platform/keyboard/k.hpp\"|#include \"text/t.hpp\""
    "platform/screen/v.cpp" "#include \"s.hpp\"|#include \"../window/w.hpp\"|#include \"platform/window/w.hpp\"|#include \"ansi/a.hpp\""
    "platform/keyboard/k.hpp" "#include \"platform/screen/s.hpp\"|#include \"../files/f.hpp\"|#include \"platform/window/w.hpp\""
    "platform/keyboard/d.cpp" "#include \"k.hpp\"|#include \"text/t.hpp\"|#include <demo/d.hpp>"
    "platform/window/w.hpp" "#include \"platform/keyboard/k.hpp\"|#include \"platform/screen/s.hpp\"|#include \"platform/files/f.hpp\"|#include \"text/u.hpp\"|#include \"font/b.hpp\""
    "platform/window/x.cpp" "#include \"w.hpp\"|#include \"platform/stray.hpp\"|#include \"../../tools/o/o.hpp\""
    "platform/stray.hpp" "#include \"text/t.hpp\""
    "platform/room/y.hpp" "#include \"platform/files/f.hpp\""
    "font/b.hpp" "  #  include \"../render/r.hpp\"|#include \"../platform/window/w.hpp\"|#include \"text/t.hpp\"|#include \"ansi/a.hpp\""
    "render/r.hpp" "#include \"demo/d.hpp\"|#include \"font/b.hpp\"|#include <ansi/a.hpp>|#include \"platform/screen/s.hpp\""
    "ansi/a.hpp" "#include \"render/r.hpp\"|#include \"tools/o/o.hpp\"|#include \"../demo/d.hpp\"|#include \"text/u.hpp\""
    "ansi/c.cpp" "#include \"ansi/a.hpp\"|#include \"font/b.hpp\""
    "demo/d.hpp" "#include \"render/r.hpp\"|#include \"ansi/a.hpp\"|#include \"platform/keyboard/k.hpp\""
    "tools/o/o.hpp" "#include \"ansi/a.hpp\"|#include \"text/t.hpp\"|#include \"platform/window/w.hpp\""
    "tools/o/o.cpp" "#include \"demo/d.hpp\"|#include \"render/r.hpp\"|#include \"o.hpp\"")
  set(expected
    "text/t.hpp:2: includes platform/files/f.hpp"
    "text/t.hpp:3: includes font/b.hpp"
    "text/t.hpp:4: includes tools/o/o.hpp"
    "text/u.cpp:2: includes platform/window/w.hpp"
    "platform/files/f.hpp:2: includes platform/screen/s.hpp"
    "platform/files/f.hpp:3: includes platform/window/w.hpp"
    "platform/files/g.cpp:2: includes platform/keyboard/k.hpp"
    "platform/files/g.cpp:3: includes render/r.hpp"
    "platform/screen/s.hpp:2: includes platform/keyboard/k.hpp"
    "platform/screen/v.cpp:2: includes platform/window/w.hpp"
    "platform/screen/v.cpp:3: includes platform/window/w.hpp"
    "platform/screen/v.cpp:4: includes ansi/a.hpp"
    "platform/keyboard/k.hpp:3: includes platform/window/w.hpp"
    "platform/keyboard/d.cpp:3: includes demo/d.hpp"
    "platform/window/w.hpp:5: includes font/b.hpp"
    "platform/window/x.cpp:2: includes platform/stray.hpp"
    "platform/window/x.cpp:3: includes tools/o/o.hpp"
    "platform/stray.hpp: in no room of platform/"
    "platform/room/y.hpp: in no room of platform/"
    "font/b.hpp:1: includes render/r.hpp"
    "font/b.hpp:4: includes ansi/a.hpp"
    "render/r.hpp:1: includes demo/d.hpp"
    "render/r.hpp:3: includes ansi/a.hpp"
    "ansi/a.hpp:2: includes tools/o/o.hpp"
    "ansi/a.hpp:3: includes demo/d.hpp"
    "demo/d.hpp:2: includes ansi/a.hpp"
    "tools/o/o.cpp:1: includes demo/d.hpp")
  list(LENGTH tree length)
  math(EXPR last "${length} - 1")
  foreach(index RANGE 0 ${last} 2)
    math(EXPR next "${index} + 1")
    list(GET tree ${index} file)
    list(GET tree ${next} includes)
    string(REPLACE "|" "\n" includes "${includes}")
    file(WRITE "${root}/${file}" "${includes}\n")
  endforeach()
  scan("${root}" found)
  list(SORT found)
  list(SORT expected)
  if(NOT found STREQUAL expected)
    string(REPLACE ";" "\n  " found "${found}")
    string(REPLACE ";" "\n  " expected "${expected}")
    message(FATAL_ERROR "the scan of the sample tree found:\n  ${found}\nwhere it should find:\n  ${expected}")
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
