# Writes the service worker for one browser build: its cache is named after the contents of every file it
# keeps, so a build that changes any of them gets a cache of its own.
#   cmake -DTEMPLATE=web/sw.js -DOUTPUT=build-web/sw.js -DDIR=build-web -DFILES=a,b,c -P web/service-worker.cmake
string(REPLACE "," ";" files "${FILES}")
set(digests "")
set(ZENTRA_CACHED_FILES "\"./\"")
foreach(file IN LISTS files)
  if(NOT EXISTS "${DIR}/${file}")
    message(FATAL_ERROR "the service worker keeps ${file}, which the build has not made")
  endif()
  file(SHA256 "${DIR}/${file}" digest)
  string(APPEND digests "${file} ${digest}\n")
  string(APPEND ZENTRA_CACHED_FILES ", \"${file}\"")
endforeach()
file(SHA256 "${TEMPLATE}" digest)
string(APPEND digests "sw.js ${digest}\n")
string(SHA256 version "${digests}")
string(SUBSTRING "${version}" 0 16 ZENTRA_CACHE_VERSION)
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
