# Writes a page folder from the linked module (vintalume.js and vintalume.wasm
# in LINKED) and the page's files in web/: the .js, .css and .wasm under names
# that carry the hash of their bytes (a host may cache them for good), the
# page's scripts joined into one, index.html and the service worker naming
# them, the manifest with its icons, the program's icon as the favicon, and a
# .gz (and .br where brotli is there) of each file that compresses, so that
# any static host can send them compressed. Nothing else is left in the folder.
#
#   cmake -DWEB=web/ -DSCRIPTS=a.js|b.js -DICON=... -DLINKED=... -DDIR=... [-DGZIP=...] [-DBROTLI=...] -P web_page.cmake
string(REPLACE "|" ";" scripts "${SCRIPTS}")
file(MAKE_DIRECTORY ${DIR})
file(GLOB stale ${DIR}/*)
if(stale)
  file(REMOVE ${stale})
endif()

# Writes `content` as NAME.HASH.EXT; the name it took in `out`.
function(write_hashed stem ext content out)
  string(SHA256 hash "${content}")
  string(SUBSTRING ${hash} 0 16 hash)
  set(name ${stem}.${hash}.${ext})
  file(WRITE ${DIR}/${name} "${content}")
  set(${out} ${name} PARENT_SCOPE)
endfunction()

# The module's files are binary or large: hashed and copied as they are.
function(copy_hashed from stem ext out)
  file(SHA256 ${from} hash)
  string(SUBSTRING ${hash} 0 16 hash)
  set(name ${stem}.${hash}.${ext})
  file(COPY_FILE ${from} ${DIR}/${name})
  set(${out} ${name} PARENT_SCOPE)
endfunction()

set(joined "")
foreach(script ${scripts})
  file(READ ${script} text)
  string(APPEND joined "${text}")
endforeach()
write_hashed(page js "${joined}" script)
file(READ ${WEB}/page.css css)
write_hashed(page css "${css}" style)
copy_hashed(${LINKED}/vintalume.js vintalume js glue)
copy_hashed(${LINKED}/vintalume.wasm vintalume wasm wasm)

file(READ ${WEB}/index.html page)
string(REPLACE "@VL_SCRIPT@" "${script}" page "${page}")
string(REPLACE "@VL_CSS@" "${style}" page "${page}")
string(REPLACE "@VL_GLUE@" "${glue}" page "${page}")
string(REPLACE "@VL_WASM@" "${wasm}" page "${page}")
file(WRITE ${DIR}/index.html "${page}")

file(COPY_FILE ${ICON} ${DIR}/vintalume.ico)
foreach(name manifest.webmanifest icon-192.png icon-512.png)
  file(COPY_FILE ${WEB}/${name} ${DIR}/${name})
endforeach()

# The worker's bytes change with any file it keeps: a new build is a new worker.
set(kept ./ ${script} ${style} ${glue} ${wasm} vintalume.ico manifest.webmanifest icon-192.png icon-512.png)
list(JOIN kept "\", \"" listed)
string(SHA256 build "${page}${listed}")
string(SUBSTRING ${build} 0 16 build)
file(READ ${WEB}/sw.js worker)
string(REPLACE "@VL_FILES@" "[\"${listed}\"]" worker "${worker}")
string(REPLACE "@VL_BUILD@" "${build}" worker "${worker}")
file(WRITE ${DIR}/sw.js "${worker}")

foreach(name index.html sw.js manifest.webmanifest vintalume.ico ${script} ${style} ${glue} ${wasm})
  if(GZIP)
    # -n: no name or time inside, so the same page makes the same bytes.
    execute_process(COMMAND ${GZIP} -9 -n -k -f ${DIR}/${name} COMMAND_ERROR_IS_FATAL ANY)
  endif()
  if(BROTLI)
    execute_process(COMMAND ${BROTLI} -q 11 -k -f ${DIR}/${name} COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()
