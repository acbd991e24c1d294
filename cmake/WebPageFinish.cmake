# The last step of the web page's folder, run with -P once the program and
# the page's files are in it:
#
#   cmake -DPAGE_DIR=... -DTEMPLATE=web/sw.js.in -DFILES=a|b|... -DGZIP=... -P WebPageFinish.cmake
#
# 1. sw.js, the service worker, from its template: the build's name (a hash
#    of every file of the page, so that any change makes a new offline copy)
#    and the list of the files it keeps.
# 2. NAME.gz beside every file that compresses (not the PNGs), for servers
#    that send precompressed files (scripts/serve-web.mjs does).
if(NOT CMAKE_SCRIPT_MODE_FILE)
  message(FATAL_ERROR "WebPageFinish.cmake runs with cmake -P")
endif()

string(REPLACE "|" ";" FILES "${FILES}")
set(hashes "")
set(listed "")
foreach(file IN LISTS FILES)
  file(SHA256 ${PAGE_DIR}/${file} hash)
  string(APPEND hashes "${file} ${hash}\n")
  if(listed)
    string(APPEND listed ", ")
  endif()
  string(APPEND listed "'${file}'")
endforeach()
file(READ ${TEMPLATE} template)
string(APPEND hashes "sw.js.in ")
string(SHA256 template_hash "${template}")
string(APPEND hashes "${template_hash}\n")
string(SHA256 build "${hashes}")
string(SUBSTRING ${build} 0 16 AMBER_PAGE_BUILD)
set(AMBER_PAGE_FILES "${listed}")
configure_file(${TEMPLATE} ${PAGE_DIR}/sw.js @ONLY)
file(WRITE ${PAGE_DIR}/build-id.txt "${AMBER_PAGE_BUILD}\n")

foreach(file IN LISTS FILES ITEMS sw.js)
  if(file MATCHES "\\.png$")
    continue()
  endif()
  execute_process(COMMAND ${GZIP} -9 -n -c ${PAGE_DIR}/${file}
    OUTPUT_FILE ${PAGE_DIR}/${file}.gz RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "WebPageFinish.cmake: gzip failed on ${file}")
  endif()
endforeach()
