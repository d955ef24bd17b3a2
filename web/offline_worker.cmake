# Writes the site's service worker: offline.js with the files it keeps and,
# as the cache's version, a digest of their contents, so that any change to
# the site is a new worker.
# cmake -DTEMPLATE=web/offline.js -DSITE=build/web/site "-DFILES=a;b" -P offline_worker.cmake
set(digests "")
set(quoted "")
foreach(file IN LISTS FILES)
  file(SHA256 ${SITE}/${file} digest)
  string(APPEND digests "${file} ${digest}\n")
  list(APPEND quoted "\"${file}\"")
endforeach()
string(SHA256 SITE_VERSION "${digests}")
string(SUBSTRING ${SITE_VERSION} 0 16 SITE_VERSION)
list(JOIN quoted ", " SITE_FILES)
configure_file(${TEMPLATE} ${SITE}/offline.js @ONLY)
