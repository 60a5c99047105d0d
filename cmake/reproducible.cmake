# The same commit builds the same bytes, wherever and whenever it is built.
#
# VL_SOURCE_DATE_EPOCH is the one time the artefacts carry (the .exe's header, the
# members of the .deb and the zip): SOURCE_DATE_EPOCH when given, else the last
# commit's date, else, outside a git checkout, a fixed date (the 1.0 changelog
# entry's, Fri, 18 Dec 2026 14:00:00 +0000).
set(VL_SOURCE_DATE_FALLBACK 1797602400)

if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(VL_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
  set(vl_date_from "SOURCE_DATE_EPOCH")
  if(NOT VL_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
    message(FATAL_ERROR "SOURCE_DATE_EPOCH is '${VL_SOURCE_DATE_EPOCH}', not seconds since 1970")
  endif()
else()
  set(VL_SOURCE_DATE_EPOCH ${VL_SOURCE_DATE_FALLBACK})
  set(vl_date_from "the fixed date: no SOURCE_DATE_EPOCH and no git checkout")
  find_package(Git QUIET)
  if(GIT_FOUND)
    # Only our own checkout counts: sources unpacked inside another repository are not in it.
    execute_process(
      COMMAND ${GIT_EXECUTABLE} -C ${PROJECT_SOURCE_DIR} rev-parse --show-toplevel
      OUTPUT_VARIABLE vl_git_top OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    execute_process(
      COMMAND ${GIT_EXECUTABLE} -C ${PROJECT_SOURCE_DIR} log -1 --format=%ct
      RESULT_VARIABLE vl_git_result OUTPUT_VARIABLE vl_git_time
      OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    file(REAL_PATH "${PROJECT_SOURCE_DIR}" vl_source_real)
    if(vl_git_top)
      file(REAL_PATH "${vl_git_top}" vl_git_top)
    endif()
    if(vl_git_top STREQUAL vl_source_real AND vl_git_result EQUAL 0 AND vl_git_time MATCHES "^[0-9]+$")
      set(VL_SOURCE_DATE_EPOCH ${vl_git_time})
      set(vl_date_from "the last commit's date")
      # A new commit or checkout configures again, so the time follows it.
      execute_process(
        COMMAND ${GIT_EXECUTABLE} -C ${PROJECT_SOURCE_DIR} symbolic-ref -q HEAD
        OUTPUT_VARIABLE vl_git_branch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      foreach(ref HEAD ${vl_git_branch})
        execute_process(
          COMMAND ${GIT_EXECUTABLE} -C ${PROJECT_SOURCE_DIR} rev-parse --git-path ${ref}
          OUTPUT_VARIABLE vl_git_path OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        get_filename_component(vl_git_path "${vl_git_path}" ABSOLUTE BASE_DIR ${PROJECT_SOURCE_DIR})
        if(EXISTS "${vl_git_path}" AND NOT IS_DIRECTORY "${vl_git_path}")
          set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${vl_git_path}")
        endif()
      endforeach()
    endif()
  endif()
endif()
message(STATUS "Artefacts dated ${VL_SOURCE_DATE_EPOCH}, ${vl_date_from}")
set(VL_SOURCE_DATE_EPOCH ${VL_SOURCE_DATE_EPOCH} CACHE INTERNAL "The time the artefacts carry")

# No build folder or source folder in the objects, neither in debug information nor in
# __FILE__: both read as ".", so a debugger started in the source folder finds the sources.
# Of two maps that match, the compiler takes the one given last (the build folder may lie
# inside the source folder).
add_compile_options(
  -ffile-prefix-map=${PROJECT_SOURCE_DIR}=.
  -ffile-prefix-map=${PROJECT_BINARY_DIR}=.)

if(WIN32)
  # The PE header's time stamp: ld writes SOURCE_DATE_EPOCH there, if set, instead of the clock.
  foreach(lang C CXX)
    set(CMAKE_${lang}_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${VL_SOURCE_DATE_EPOCH})
  endforeach()
endif()
