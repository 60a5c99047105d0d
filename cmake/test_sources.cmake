# vl_test_sources(<out> <dir>): the test sources (*.cpp) of a folder. A folder of tests that
# holds none is a mistake, not an empty suite: configuring stops and says so.
function(vl_test_sources out dir)
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT sources)
    message(FATAL_ERROR "no test sources in ${dir}")
  endif()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()
