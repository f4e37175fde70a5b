# Writes the page's service worker: TEMPLATE with the list of served files
# (SITE_FILES, relative to SITE_DIR) and their SHA-256, and a build id made
# from them.
#   cmake -DSITE_DIR=... -DSITE_FILES=a;b -DTEMPLATE=... -DOUTPUT=... -P service_worker.cmake
set(digests "")
set(listed "")
foreach(site_file ${SITE_FILES})
  file(SHA256 ${SITE_DIR}/${site_file} digest)
  string(APPEND digests "${site_file} ${digest}\n")
  string(APPEND listed "  '${site_file}': '${digest}',\n")
endforeach()
string(SHA256 build_id "${digests}")
string(SUBSTRING ${build_id} 0 16 GLIMBY_BUILD_ID)
set(GLIMBY_SITE_FILES "${listed}")
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
