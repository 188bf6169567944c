# What `cmake --install` lays down: the four commands, libminicc.a with its
# headers under include/minicc/ (with document.h, the errors for programs,
# in libminicc_tools.a), a CMake package (minicc::minicc, minicc::tools) and a
# pkg-config file, the manual pages, and the page of the errors'
# codes in share/doc/minicc/. Every one of them that names the
# version takes it from project().
include(CMakePackageConfigHelpers)

set(MINICC_PUBLIC_HEADERS
    src/minicc_core/assert_hosted.h
    src/minicc_core/ast.h
    src/minicc_core/ast_print.h
    src/minicc_core/lexer.h
    src/minicc_core/malloc.h
    src/minicc_core/parser.h
    src/minicc_core/printf.h
    src/minicc_core/string_parse.h
    src/minicc_core/string_unparse.h
    src/minicc_host/read_file.h
    src/minicc_tools/document.h
    src/minicc_tools/source_place.h
)
set(MINICC_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/minicc)

install(TARGETS minicc minicc-parse minicc-format minicc-lsp RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS minicc_core minicc_host minicc_tools EXPORT minicc-targets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${MINICC_PUBLIC_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/minicc)
# The manual pages carry the project's version, filled in from their templates.
foreach(page minicc.1 minicc-parse.1 minicc-format.1 minicc-lsp.1)
    configure_file(man/${page}.in ${PROJECT_BINARY_DIR}/man/${page} @ONLY)
endforeach()
install(FILES ${PROJECT_BINARY_DIR}/man/minicc.1 ${PROJECT_BINARY_DIR}/man/minicc-parse.1
    ${PROJECT_BINARY_DIR}/man/minicc-format.1 ${PROJECT_BINARY_DIR}/man/minicc-lsp.1
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The page that the language server's diagnostic codes link to, by its
# place under the configured prefix.
install(FILES docs/errors.html DESTINATION ${CMAKE_INSTALL_DOCDIR})

install(EXPORT minicc-targets NAMESPACE minicc:: DESTINATION ${MINICC_CMAKE_DIR})
configure_package_config_file(cmake/minicc-config.cmake.in
    ${PROJECT_BINARY_DIR}/minicc-config.cmake INSTALL_DESTINATION ${MINICC_CMAKE_DIR})
# Before 1.0 a minor release may change the interface.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/minicc-config-version.cmake
    COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/minicc-config.cmake
    ${PROJECT_BINARY_DIR}/minicc-config-version.cmake DESTINATION ${MINICC_CMAKE_DIR})

# The prefix is found from the .pc file's own place, so the file stays right
# for `cmake --install --prefix DIR` into a prefix chosen at install time.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
    set(MINICC_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
    set(MINICC_PC_LIBDIR "${CMAKE_INSTALL_FULL_LIBDIR}")
    set(MINICC_PC_INCLUDEDIR "${CMAKE_INSTALL_FULL_INCLUDEDIR}")
else()
    file(RELATIVE_PATH MINICC_PC_UP "/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/")
    string(REGEX REPLACE "/$" "" MINICC_PC_UP "${MINICC_PC_UP}")
    set(MINICC_PC_PREFIX "\${pcfiledir}/${MINICC_PC_UP}")
    set(MINICC_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
    set(MINICC_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
endif()
configure_file(cmake/minicc.pc.in ${PROJECT_BINARY_DIR}/minicc.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/minicc.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
