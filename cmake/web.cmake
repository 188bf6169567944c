# The browser build (emscripten): build/wasm/minicc.js, the library and the
# entry points of src/minicc_host/main_web.cpp in one file with the WebAssembly module
# inside, so that the page works from file:// with nothing to fetch; the page
# of web/ beside it, with the one library it uses (d3-hierarchy, from web/'s
# npm ci); and the tests that compare it with the native command.
set(MINICC_WEB_PAGE web/index.html web/playground.css web/playground.js web/analysis.js web/model.js web/text.js
    web/analysis_edit.js web/analysis_client.js web/editor.js web/kept_parts.js web/source_view.js web/row_lists.js web/picture.js web/fixes.js web/steps.js
    web/address.js web/splitters.js web/examples_menu.js)
set(MINICC_WEB_API ${PROJECT_SOURCE_DIR}/web/module/api.js)
set(MINICC_WEB_DOCUMENT ${PROJECT_SOURCE_DIR}/web/module/document.js)
# What both builds of the module share: the entry points, the memory that
# grows with the document, and the two scripts of its API.
set(MINICC_WEB_LINK_OPTIONS
    -sMODULARIZE=1
    -sEXPORT_NAME=createMinicc
    -sSINGLE_FILE=1
    # A 1 MB source makes documents of tens of megabytes.
    -sALLOW_MEMORY_GROWTH=1
    -sEXPORTED_FUNCTIONS=_malloc,_free,_minicc_web_tokens,_minicc_web_parse,_minicc_web_fault,_minicc_web_length,_minicc_web_heap_in_use,_minicc_web_fault_for_tests,_minicc_web_release,_minicc_web_format,_minicc_web_fix,_minicc_web_steps,_minicc_web_status,_minicc_web_count,_minicc_web_document,_minicc_web_document_tokens,_minicc_web_document_steps,_minicc_web_document_fix,_minicc_web_document_related,_minicc_web_document_free,_minicc_web_document_span,_minicc_web_document_entries
    "--post-js=${MINICC_WEB_API}"
    "--post-js=${MINICC_WEB_DOCUMENT}")

add_executable(minicc_web src/minicc_host/main_web.cpp)
# Of the host target it takes only the check's report (assert_report.cpp): it
# binds the fatal check and reads no files itself.
target_link_libraries(minicc_web PRIVATE minicc_tools minicc_host)
set_target_properties(minicc_web PROPERTIES OUTPUT_NAME minicc SUFFIX .js
    LINK_DEPENDS "${MINICC_WEB_API};${MINICC_WEB_DOCUMENT}")
target_link_options(minicc_web PRIVATE ${MINICC_WEB_LINK_OPTIONS} -sENVIRONMENT=web,worker,node)

# The npm package, in npm/: the module again as an ES module, for browsers,
# workers and Node alike (no Node-only code, so it needs neither require nor
# the file system: the WebAssembly is inside), beneath the package's own
# index.js; `npm pack` makes minicc-VERSION.tgz of it.
set(MINICC_NPM_DIR ${PROJECT_BINARY_DIR}/npm)
set(MINICC_NPM_TARBALL ${PROJECT_BINARY_DIR}/minicc-${PROJECT_VERSION}.tgz)
add_executable(minicc_npm_module src/minicc_host/main_web.cpp)
target_link_libraries(minicc_npm_module PRIVATE minicc_tools minicc_host)
set_target_properties(minicc_npm_module PROPERTIES OUTPUT_NAME minicc_module SUFFIX .js
    RUNTIME_OUTPUT_DIRECTORY ${MINICC_NPM_DIR} LINK_DEPENDS "${MINICC_WEB_API};${MINICC_WEB_DOCUMENT}")
target_link_options(minicc_npm_module PRIVATE ${MINICC_WEB_LINK_OPTIONS} -sEXPORT_ES6=1 -sENVIRONMENT=web,worker)
configure_file(web/npm/package.json.in ${MINICC_NPM_DIR}/package.json @ONLY)
set(MINICC_NPM_FILES ${MINICC_NPM_DIR}/package.json)
foreach(name IN ITEMS index.js index.d.ts README.md)
    add_custom_command(OUTPUT ${MINICC_NPM_DIR}/${name}
        COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/web/npm/${name} ${MINICC_NPM_DIR}/${name}
        DEPENDS ${PROJECT_SOURCE_DIR}/web/npm/${name} VERBATIM)
    list(APPEND MINICC_NPM_FILES ${MINICC_NPM_DIR}/${name})
endforeach()
find_program(MINICC_NPM NAMES npm REQUIRED)
add_custom_command(OUTPUT ${MINICC_NPM_TARBALL}
    COMMAND ${MINICC_NPM} pack --offline --silent --pack-destination ${PROJECT_BINARY_DIR}
    WORKING_DIRECTORY ${MINICC_NPM_DIR}
    DEPENDS minicc_npm_module ${MINICC_NPM_FILES} VERBATIM)
add_custom_target(minicc_npm_pack ALL DEPENDS ${MINICC_NPM_TARBALL})

# The page and its assets, copied on every build; the examples become a
# script, since a page opened from file:// cannot read files beside it.
set(MINICC_WEB_FILES)
foreach(file IN LISTS MINICC_WEB_PAGE)
    get_filename_component(name ${file} NAME)
    add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/${name}
        COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/${file} ${PROJECT_BINARY_DIR}/${name}
        DEPENDS ${PROJECT_SOURCE_DIR}/${file} VERBATIM)
    list(APPEND MINICC_WEB_FILES ${PROJECT_BINARY_DIR}/${name})
endforeach()
# The tree picture's layout: d3-hierarchy's own bundle, pinned by
# web/package-lock.json, copied beside the page so that it works offline.
set(MINICC_D3_HIERARCHY ${PROJECT_SOURCE_DIR}/web/node_modules/d3-hierarchy/dist/d3-hierarchy.min.js)
if(NOT EXISTS ${MINICC_D3_HIERARCHY})
    message(FATAL_ERROR "d3-hierarchy is missing: run `npm ci` in ${PROJECT_SOURCE_DIR}/web")
endif()
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/d3-hierarchy.js
    COMMAND ${CMAKE_COMMAND} -E copy ${MINICC_D3_HIERARCHY} ${PROJECT_BINARY_DIR}/d3-hierarchy.js
    DEPENDS ${MINICC_D3_HIERARCHY} VERBATIM)
list(APPEND MINICC_WEB_FILES ${PROJECT_BINARY_DIR}/d3-hierarchy.js)
file(GLOB MINICC_WEB_EXAMPLES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/examples/*.c)
find_program(MINICC_NODE NAMES node nodejs REQUIRED)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/examples.js
    COMMAND ${MINICC_NODE} ${PROJECT_SOURCE_DIR}/web/module/bundle_examples.js
        ${PROJECT_BINARY_DIR}/examples.js ${MINICC_WEB_EXAMPLES}
    DEPENDS ${PROJECT_SOURCE_DIR}/web/module/bundle_examples.js ${MINICC_WEB_EXAMPLES} VERBATIM)
add_custom_target(minicc_web_page ALL DEPENDS ${MINICC_WEB_FILES} ${PROJECT_BINARY_DIR}/examples.js)

install(FILES ${MINICC_WEB_FILES} ${PROJECT_BINARY_DIR}/examples.js
    ${PROJECT_BINARY_DIR}/minicc.js DESTINATION ${CMAKE_INSTALL_DATADIR}/minicc/web)

# The module against the native command, and the page in a real browser,
# loaded from where `cmake --install` puts it. Both need the release build's
# minicc-parse and minicc-format (scripts/check wasm builds them); the browser test needs Debian's
# chromium and tests/web's npm packages (npm ci).
set(MINICC_NATIVE_PARSE ${PROJECT_SOURCE_DIR}/build/release/minicc-parse
    CACHE FILEPATH "The native minicc-parse the module is compared with")
set(MINICC_WEB_TEST_PREFIX ${PROJECT_BINARY_DIR}/test-install)
enable_testing()
add_test(NAME web-module
    COMMAND ${MINICC_NODE} --test ${PROJECT_SOURCE_DIR}/tests/web/module.test.mjs)
set_tests_properties(web-module PROPERTIES ENVIRONMENT
    "MINICC_WEB_DIR=${PROJECT_BINARY_DIR};MINICC_NATIVE_PARSE=${MINICC_NATIVE_PARSE};MINICC_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
add_test(NAME web-install
    COMMAND ${CMAKE_COMMAND} --install ${PROJECT_BINARY_DIR} --prefix ${MINICC_WEB_TEST_PREFIX})
set_tests_properties(web-install PROPERTIES FIXTURES_SETUP web-installed)
add_test(NAME web-browser
    COMMAND ${MINICC_NODE} --test ${PROJECT_SOURCE_DIR}/tests/web/browser.test.mjs)
set_tests_properties(web-browser PROPERTIES FIXTURES_REQUIRED web-installed ENVIRONMENT
    "MINICC_WEB_DIR=${MINICC_WEB_TEST_PREFIX}/${CMAKE_INSTALL_DATADIR}/minicc/web;MINICC_SCREENSHOT=${PROJECT_BINARY_DIR}/playground.png;MINICC_SOURCE_DIR=${PROJECT_SOURCE_DIR};MINICC_NATIVE_PARSE=${MINICC_NATIVE_PARSE}")

# The package, installed from its tarball into a fresh folder, against the
# native command, in Node and in the browser.
add_test(NAME web-package
    COMMAND ${MINICC_NODE} --test ${PROJECT_SOURCE_DIR}/tests/web/package.test.mjs)
add_test(NAME web-package-browser
    COMMAND ${MINICC_NODE} --test ${PROJECT_SOURCE_DIR}/tests/web/package_browser.test.mjs)
set_tests_properties(web-package web-package-browser PROPERTIES ENVIRONMENT
    "MINICC_PACKAGE=${MINICC_NPM_TARBALL};MINICC_NPM=${MINICC_NPM};MINICC_NATIVE_PARSE=${MINICC_NATIVE_PARSE};MINICC_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
