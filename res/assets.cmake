# The program's five asset files and the resource each becomes: kind, id, file in res/.
# res/, the Windows build, the generator's check and the test builds all read this list;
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
