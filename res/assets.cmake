# The program's five asset files and the resource each becomes: kind, id, file in res/.
# res/, the Windows build, the generator's check and the test builds all read this list
# (the builds through vl_resource_table below);
# the resource script and the generator keep their own, and a test checks that they agree.
set(VL_ASSETS
  bitmap 101 frame_strip.bmp
  bitmap 102 frame_mask.bmp
  bitmap 103 backdrop.bmp
  wave 105 loop.wav
  icon 32512 vintalume.ico)
set(VL_ASSET_DIR ${CMAKE_CURRENT_LIST_DIR})
# The icon theme's sizes of the program's icon, each drawn for its size by the
# generator: res/icons/16x16.png and so on, installed for the desktop.
set(VL_THEME_ICON_SIZES 16 24 32 48 64 128 256)

# vl_assets(<out> FILES|NAMES|EMBED [EXCEPT id...]): the assets but those left out, as full paths
# (FILES), file names (NAMES) or the embedder's "kind id path" arguments (EMBED).
function(vl_assets out form)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "EXCEPT")
  set(result "")
  set(found "")
  set(entries ${VL_ASSETS})
  while(entries)
    list(POP_FRONT entries kind id file)
    if(id IN_LIST arg_EXCEPT)
      list(APPEND found ${id})
      continue()
    endif()
    if(form STREQUAL "FILES")
      list(APPEND result ${VL_ASSET_DIR}/${file})
    elseif(form STREQUAL "EMBED")
      list(APPEND result ${kind} ${id} ${VL_ASSET_DIR}/${file})
    elseif(form STREQUAL "NAMES")
      list(APPEND result ${file})
    else()
      message(FATAL_ERROR "vl_assets: no form ${form}")
    endif()
  endwhile()
  foreach(id IN LISTS arg_EXCEPT)
    if(NOT id IN_LIST found)
      message(FATAL_ERROR "vl_assets: there is no asset ${id} to leave out")
    endif()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# vl_resource_table(<target> [EXCEPT id...]): a library holding the program's resource table,
# without the resources of the ids given (a test build's). Native and web builds embed the
# asset files into a table, vl_program_resources() of vl/resources.h; the Windows build compiles
# the resource script, the shipped one without the lines of those ids. An executable links one.
function(vl_resource_table target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "EXCEPT")
  vl_assets(depends FILES EXCEPT ${arg_EXCEPT})
  if(WIN32)
    set(script ${VL_ASSET_DIR}/vintalume.rc)
    if(arg_EXCEPT)
      vl_resource_script_without(${CMAKE_CURRENT_BINARY_DIR}/${target}.rc ${script} ${arg_EXCEPT})
      set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
    endif()
    add_library(${target} OBJECT ${script})
    target_include_directories(${target} PRIVATE ${VL_ASSET_DIR})
    # windres does not report the files a script pulls in, so name them.
    set_source_files_properties(${script} TARGET_DIRECTORY ${target} PROPERTIES OBJECT_DEPENDS "${depends}")
    return()
  endif()
  vl_assets(embed EMBED EXCEPT ${arg_EXCEPT})
  set(table ${CMAKE_CURRENT_BINARY_DIR}/${target}.cpp)
  add_custom_command(
    OUTPUT ${table}
    COMMAND vl_embed ${table} ${embed}
    DEPENDS vl_embed ${depends}
    COMMENT "Embedding the assets into ${target}"
    VERBATIM)
  add_library(${target} STATIC ${table})
  target_link_libraries(${target} PUBLIC vl_platform)
  # The table is plain data: optimising it only costs build time.
  target_compile_options(${target} PRIVATE -O0 -g0)
endfunction()

# vl_resource_script_without(<out> <script> id...): writes the resource script without the
# lines of the given ids, found through the names res/resource.h gives them.
function(vl_resource_script_without out script)
  set(omitted ${ARGN})
  file(STRINGS ${VL_ASSET_DIR}/resource.h defines REGEX "^#define[ \t]+[A-Z_0-9]+[ \t]+[0-9]+")
  set(names "")
  foreach(line IN LISTS defines)
    string(REGEX REPLACE "^#define[ \t]+([A-Z_0-9]+)[ \t]+([0-9]+).*" "\\1;\\2" pair "${line}")
    list(GET pair 1 value)
    if(value IN_LIST omitted)
      list(GET pair 0 name)
      list(APPEND names ${name})
    endif()
  endforeach()
  file(STRINGS ${script} lines)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${script} ${VL_ASSET_DIR}/resource.h)
  set(text "")
  set(removed 0)
  foreach(line IN LISTS lines)
    set(keep TRUE)
    foreach(name IN LISTS names)
      if(line MATCHES "^${name}[ \t]")
        set(keep FALSE)
        math(EXPR removed "${removed} + 1")
      endif()
    endforeach()
    if(keep)
      string(APPEND text "${line}\n")
    endif()
  endforeach()
  list(LENGTH omitted wanted)
  if(NOT removed EQUAL wanted)
    message(FATAL_ERROR "${out}: found ${removed} of the ${wanted} resources to leave out")
  endif()
  file(CONFIGURE OUTPUT ${out} CONTENT "${text}" @ONLY)
endfunction()
