# vl_add_program(<name> <resource table>): the program, app/ and render/ with a resource table
# of res/assets.cmake's vl_resource_table. On Windows a 32-bit GUI executable on the real
# system, none of platform/; natively the platform's entry on the SDL back end. The shipped
# program and each test build that leaves resources out is one call; the web page's is
# vl_add_page (platform/backends/web/).

if(WIN32)
  # Stack cookies, with a guard of the program's own (app/stack_cookie.cpp); a header that asks
  # for address randomisation, no execution from data, and no compatibility shims on a terminal
  # server.
  set(VL_WINDOWS_COMPILE_OPTIONS -fstack-protector-strong)
  set(VL_WINDOWS_LINK_OPTIONS -s -static -static-libgcc -static-libstdc++
    -Wl,--major-subsystem-version,6 -Wl,--minor-subsystem-version,0
    -Wl,--dynamicbase -Wl,--nxcompat -Wl,--tsaware)
endif()

function(vl_add_program name resources)
  if(WIN32)
    add_executable(${name} WIN32 ${VL_PROGRAM_SOURCES} ${PROJECT_SOURCE_DIR}/app/stack_cookie.cpp)
    target_link_libraries(${name} PRIVATE winmm ${resources})
    target_compile_options(${name} PRIVATE ${VL_WINDOWS_COMPILE_OPTIONS})
    target_link_options(${name} PRIVATE ${VL_WINDOWS_LINK_OPTIONS})
  else()
    add_executable(${name} ${PROJECT_SOURCE_DIR}/platform/entry/entry.cpp)
    target_link_libraries(${name} PRIVATE vl_program vl_platform_sdl vl_platform_session
      ${resources})
  endif()
endfunction()
