# SPDX-License-Identifier: MIT
# The arrows between the halves of the window system, checked on the build's own compile
# commands (compile_commands.json):
#  1. no source file of platform/user or platform/gdi reaches an X header, directly or through
#     the headers it includes (the compiler's -H list of every one of them);
#  2. a file compiled as the window half or the drawing half is that includes what its arrows
#     forbid does not compile, and says why; the same file with allowed headers does;
#  3. no file of platform/ names a header by a path that climbs out of its folder ("../"),
#     which would reach past the include paths the first two rules rest on.
# Run as: cmake -DCOMMANDS=<build>/compile_commands.json -DSOURCE=<source> -DWORK=<dir> -P this
cmake_minimum_required(VERSION 3.25)

file(READ ${COMMANDS} json)
string(JSON count LENGTH "${json}")
math(EXPR last "${count} - 1")
set(failures 0)
set(checked 0)

# The arguments of entry i without its output and with `file` compiled for syntax alone.
function(syntax_only_command out i file)
  string(JSON command GET "${json}" ${i} command)
  separate_arguments(args UNIX_COMMAND "${command}")
  string(JSON source GET "${json}" ${i} file)
  set(result)
  set(skip FALSE)
  foreach(arg IN LISTS args)
    if(skip)
      set(skip FALSE)
    elseif(arg STREQUAL "-o")
      set(skip TRUE)
    elseif(arg STREQUAL "-c")
    elseif(arg STREQUAL source)
      list(APPEND result ${file})
    else()
      list(APPEND result ${arg})
    endif()
  endforeach()
  list(APPEND result -fsyntax-only)
  set(${out} ${result} PARENT_SCOPE)
endfunction()

set(user_entry -1)
set(gdi_entry -1)
foreach(i RANGE ${last})
  string(JSON file GET "${json}" ${i} file)
  if(NOT file MATCHES "^${SOURCE}/platform/(user|gdi)/[^/]+\\.cpp$")
    continue()
  endif()
  set(half ${CMAKE_MATCH_1})
  set(${half}_entry ${i})
  string(JSON dir GET "${json}" ${i} directory)
  syntax_only_command(args ${i} ${file})
  execute_process(COMMAND ${args} -H WORKING_DIRECTORY ${dir} RESULT_VARIABLE rc
                  ERROR_VARIABLE headers OUTPUT_QUIET)
  math(EXPR checked "${checked} + 1")
  string(REGEX MATCHALL "\n\\.+ [^\n]*/(X11|xcb|fontconfig|freetype2?)/[^\n]*" x_headers
               "\n${headers}")
  if(NOT rc EQUAL 0)
    message(SEND_ERROR "${file} does not compile as it is built:\n${headers}")
    math(EXPR failures "${failures} + 1")
  elseif(x_headers)
    message(SEND_ERROR "${file} reaches X headers:${x_headers}")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
if(checked LESS 2 OR user_entry LESS 0 OR gdi_entry LESS 0)
  message(FATAL_ERROR "no compile commands of platform/user and platform/gdi in ${COMMANDS}")
endif()
message(STATUS "${checked} files of platform/user and platform/gdi: no X header among their includes")

# Probes, "half@include@message": a half, the include its arrows forbid (or allow: no message),
# and what the compiler must say (GCC or clang). One reaches x11/ by a path relative to itself.
file(MAKE_DIRECTORY ${WORK})
file(RELATIVE_PATH escape ${WORK} ${SOURCE}/platform/x11/atoms.h)
set(no_such "No such file or directory|file not found")
set(no_x "only platform/x11 sees X")
set(probes
    "user@\"x11/display.h\"@${no_such}"
    "user@\"x11/draw_driver.h\"@${no_such}"
    "user@\"gdi/state.h\"@${no_such}"
    "user@<X11/Xlib.h>@${no_x}"
    "user@<X11/Xft/Xft.h>@${no_x}"
    "user@\"${escape}\"@${no_x}"
    "user@\"gdi/gdi_internal.h\"@"
    "user@\"x11/window_driver.h\"@"
    "user@\"handle_table.h\"@"
    "gdi@\"x11/display.h\"@${no_such}"
    "gdi@\"x11/window_driver.h\"@${no_such}"
    "gdi@\"user/user_internal.h\"@${no_such}"
    "gdi@<X11/Xlib.h>@${no_x}"
    "gdi@\"${escape}\"@${no_x}"
    "gdi@\"gdi/state.h\"@"
    "gdi@\"x11/draw_driver.h\"@")
set(n 0)
foreach(probe IN LISTS probes)
  string(REPLACE "@" ";" parts "${probe}")
  list(GET parts 0 half)
  list(GET parts 1 include)
  list(LENGTH parts length)
  set(expect "")
  if(length GREATER 2)
    list(GET parts 2 expect)
  endif()
  math(EXPR n "${n} + 1")
  set(file ${WORK}/probe_${half}_${n}.cpp)
  file(WRITE ${file} "#include ${include}\nint probe${n}() { return ${n}; }\n")
  string(JSON dir GET "${json}" ${${half}_entry} directory)
  syntax_only_command(args ${${half}_entry} ${file})
  execute_process(COMMAND ${args} WORKING_DIRECTORY ${dir} RESULT_VARIABLE rc
                  ERROR_VARIABLE said OUTPUT_QUIET)
  if(expect STREQUAL "")
    if(NOT rc EQUAL 0)
      message(SEND_ERROR "platform/${half} cannot include ${include}, which it may:\n${said}")
      math(EXPR failures "${failures} + 1")
    else()
      message(STATUS "platform/${half} includes ${include}: compiles")
    endif()
  elseif(rc EQUAL 0)
    message(SEND_ERROR "platform/${half} includes ${include}, which it must not, and compiles")
    math(EXPR failures "${failures} + 1")
  elseif(NOT said MATCHES "${expect}")
    message(SEND_ERROR "platform/${half} with ${include} fails, but not for that:\n${said}")
    math(EXPR failures "${failures} + 1")
  else()
    string(REGEX MATCH "[^\n]*(error|fatal error):[^\n]*" line "${said}")
    message(STATUS "platform/${half} includes ${include}: fails (${line})")
  endif()
endforeach()

file(GLOB_RECURSE platform_files ${SOURCE}/platform/*.cpp ${SOURCE}/platform/*.h)
foreach(file IN LISTS platform_files)
  file(STRINGS ${file} climbing REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]*\\.\\./")
  if(climbing)
    message(SEND_ERROR "${file} names a header past its folder: ${climbing}")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} of the arrows between the halves do not hold")
endif()
