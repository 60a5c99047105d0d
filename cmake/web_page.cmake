# Writes a page folder beside the linked module (vintalume.js, vintalume.wasm):
# vintalume.html from the template with the page's scripts inlined, the
# program's icon as its favicon, and a .gz (and .br where brotli is there) of
# each file, so that any static host can send them compressed.
#
#   cmake -DTEMPLATE=... -DSCRIPTS=a.js|b.js -DICON=... -DDIR=... [-DGZIP=...] [-DBROTLI=...] -P web_page.cmake
string(REPLACE "|" ";" scripts "${SCRIPTS}")
set(inlined "")
foreach(script ${scripts})
  file(READ ${script} text)
  string(APPEND inlined "${text}")
endforeach()
file(READ ${TEMPLATE} page)
string(REPLACE "@VL_PAGE_SCRIPTS@" "${inlined}" page "${page}")
file(WRITE ${DIR}/vintalume.html "${page}")
file(COPY_FILE ${ICON} ${DIR}/vintalume.ico ONLY_IF_DIFFERENT)

foreach(name vintalume.html vintalume.js vintalume.wasm vintalume.ico)
  if(GZIP)
    # -n: no name or time inside, so the same page makes the same bytes.
    execute_process(COMMAND ${GZIP} -9 -n -k -f ${DIR}/${name} COMMAND_ERROR_IS_FATAL ANY)
  endif()
  if(BROTLI)
    execute_process(COMMAND ${BROTLI} -q 11 -k -f ${DIR}/${name} COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()
