# Node.js for the page's build and the end-to-end tests. Vite and the test
# servers need 20.19 or later; where the system's is older, scripts/install-deps
# brings one into build-node/, which is preferred here too, so that a build
# configured by hand (not through scripts/build) uses the same one.
set(PENDREL_NODE_BIN ${CMAKE_SOURCE_DIR}/build-node/node_modules/.bin)
find_program(NODE node HINTS ${PENDREL_NODE_BIN} REQUIRED)
find_program(NPM npm HINTS ${PENDREL_NODE_BIN} REQUIRED)
execute_process(COMMAND ${NODE} -p "process.versions.node"
  OUTPUT_VARIABLE PENDREL_NODE_VERSION OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE node_failed)
if(node_failed OR PENDREL_NODE_VERSION VERSION_LESS 20.19.0)
  message(FATAL_ERROR "Node.js ${PENDREL_NODE_VERSION} at ${NODE} is older than 20.19.0; "
    "run scripts/install-deps, which brings a fitting one into build-node/")
endif()
# npm runs its scripts with the `node` found first on PATH: the one above.
get_filename_component(node_dir ${NODE} DIRECTORY)
set(PENDREL_NODE_ENV ${CMAKE_COMMAND} -E env "PATH=${node_dir}:$ENV{PATH}")
