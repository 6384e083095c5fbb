# The page of the web build: pillion.js/.wasm/.data beside index.html in build/web/dist.
# Threads come from a pool made before main (no thread waits for a worker to start): the scene
# worker, the store's checkpoint thread, the two ad networks' threads, the models' two preload
# helpers (engine::helper_threads) and two spare. The page must be served cross-origin
# isolated (tools/web/serve.py) for the shared memory the threads need.
set(PILLION_DIST_DIR ${CMAKE_BINARY_DIR}/dist)
set_target_properties(pillion PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${PILLION_DIST_DIR})
target_link_options(pillion PRIVATE
  -sPTHREAD_POOL_SIZE=8
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=268435456
  -sEXIT_RUNTIME=1 -sENVIRONMENT=web,worker
  -sEXPORTED_RUNTIME_METHODS=['FS','addRunDependency','removeRunDependency']
  -lidbfs.js -lopenal
  "SHELL:--pre-js ${PILLION_SOURCE_DIR}/app/web/pre.js"
  "SHELL:--preload-file ${PILLION_SOURCE_DIR}/assets@/assets")
set_property(TARGET pillion APPEND PROPERTY LINK_DEPENDS ${PILLION_SOURCE_DIR}/app/web/pre.js)
configure_file(${PILLION_SOURCE_DIR}/app/web/index.html ${PILLION_DIST_DIR}/index.html COPYONLY)
