# What `cmake --install` lays down: the commands (minicc-lsp where it was
# built), libminicc.a with its headers under include/minicc/ (with
# document.h, the errors for programs, in libminicc_tools.a), libminicc.so
# (all three in one), a CMake package (minicc::minicc, minicc::tools,
# minicc::minicc_shared) and pkg-config files (minicc.pc, static, and
# minicc-shared.pc), the manual pages, the page of the errors' codes in
# share/doc/minicc/, and Vim's file type and syntax files
# under share/minicc/vim (a directory to put on 'runtimepath'). Every one of
# them that names the version takes it from project().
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

set(MINICC_COMMANDS minicc minicc-parse minicc-format)
set(MINICC_PAGES minicc.1 minicc-parse.1 minicc-format.1)
if(TARGET minicc-lsp)
    list(APPEND MINICC_COMMANDS minicc-lsp)
    list(APPEND MINICC_PAGES minicc-lsp.1)
endif()
set(MINICC_LIBRARIES minicc_core minicc_host minicc_tools)
if(TARGET minicc_shared)
    list(APPEND MINICC_LIBRARIES minicc_shared)
endif()

install(TARGETS ${MINICC_COMMANDS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS ${MINICC_LIBRARIES} EXPORT minicc-targets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${MINICC_PUBLIC_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/minicc)
# The manual pages carry the project's version, filled in from their
# templates; a page is installed with its command.
foreach(page minicc.1 minicc-parse.1 minicc-format.1 minicc-lsp.1)
    configure_file(man/${page}.in ${PROJECT_BINARY_DIR}/man/${page} @ONLY)
endforeach()
list(TRANSFORM MINICC_PAGES PREPEND ${PROJECT_BINARY_DIR}/man/)
install(FILES ${MINICC_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The page of <minicc/document.h>, installed with the header.
configure_file(man/minicc_document.3.in ${PROJECT_BINARY_DIR}/man/minicc_document.3 @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/man/minicc_document.3 DESTINATION ${CMAKE_INSTALL_MANDIR}/man3)
# Under the project's own directory, not Vim's or Neovim's: the user puts it on
# 'runtimepath', so one copy serves both editors and nothing else is touched.
install(FILES editors/vim/ftdetect/minicc.vim DESTINATION ${CMAKE_INSTALL_DATADIR}/minicc/vim/ftdetect)
install(FILES editors/vim/syntax/minicc.vim DESTINATION ${CMAKE_INSTALL_DATADIR}/minicc/vim/syntax)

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
if(TARGET minicc_shared)
    configure_file(cmake/minicc-shared.pc.in ${PROJECT_BINARY_DIR}/minicc-shared.pc @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/minicc-shared.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endif()

# The Python package, where Debian's python3 looks under the prefix. Its
# _paths.py names the library's directory relative to the package, so the
# prefix can still be moved; an absolute directory stays absolute.
set(MINICC_PYTHON_DIR lib/python3/dist-packages CACHE STRING
    "Where `cmake --install` puts the Python package minicc (relative to the prefix)")
if(TARGET minicc_shared)
    if(IS_ABSOLUTE "${MINICC_PYTHON_DIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
        set(MINICC_PYTHON_LIBDIR "${CMAKE_INSTALL_FULL_LIBDIR}")
    else()
        file(RELATIVE_PATH MINICC_PYTHON_LIBDIR "/${MINICC_PYTHON_DIR}/minicc" "/${CMAKE_INSTALL_LIBDIR}")
    endif()
    file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/python/_paths.py
        CONTENT "# Written by CMake at configure time.\nLIBRARY_DIR = \"@MINICC_PYTHON_LIBDIR@\"\n" @ONLY)
    install(FILES python/minicc/__init__.py python/minicc/py.typed ${PROJECT_BINARY_DIR}/python/_paths.py
        DESTINATION ${MINICC_PYTHON_DIR}/minicc)
endif()
