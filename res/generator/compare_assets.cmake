# Runs the generator into a fresh directory and compares every file it writes
# with the committed one, byte for byte.
file(REMOVE_RECURSE ${OUT})
execute_process(COMMAND ${GENERATOR} ${OUT} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the generator failed: ${rc}")
endif()
set(failed "")
foreach(name frame_strip.bmp frame_mask.bmp backdrop.bmp loop.wav vintalume.ico)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/${name} ${COMMITTED}/${name}
    RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    list(APPEND failed ${name})
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "regenerated assets differ from the committed ones: ${failed}")
endif()
