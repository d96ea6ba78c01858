# Installing Marlfind as a Linux program: `cmake --install` to any prefix (DESTDIR works too),
# and a Debian package through CPack (scripts/package). An installed program keeps each user's
# settings and databases in the user's home (core/ProgramFolders.h); the build folder's
# program keeps living portably in build/bin/.

# The shared data seen from the installed executable. The program finds its shipped language
# files through it, wherever the prefix lies.
file(RELATIVE_PATH MARL_DATA_FROM_BIN ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR}/marlfind)
target_compile_definitions(marl_core PRIVATE MARL_DATA_FROM_BIN="${MARL_DATA_FROM_BIN}/")

set(MARL_DATA_DEST ${CMAKE_INSTALL_DATADIR}/marlfind)
set(MARL_DOC_DEST ${CMAKE_INSTALL_DATADIR}/doc/marlfind)

if(TARGET marlfind-cli)
  target_compile_definitions(marlfind-cli PRIVATE MARL_VERSION_TEXT="${PROJECT_VERSION}")
  install(TARGETS marlfind-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
if(TARGET marlfind)
  install(TARGETS marlfind RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

file(GLOB marl_shipped_languages ${CMAKE_SOURCE_DIR}/lang/*.txt)
list(REMOVE_ITEM marl_shipped_languages ${CMAKE_SOURCE_DIR}/lang/CMakeLists.txt)
install(FILES ${marl_shipped_languages} DESTINATION ${MARL_DATA_DEST}/lang)

# Manual pages and the Debian changelog, compressed without a time stamp so that two builds
# give the same bytes.
set(marl_gzipped "")
foreach(page marlfind.1 marlfind-cli.1 changelog)
  set(source ${CMAKE_SOURCE_DIR}/docs/${page})
  set(output ${CMAKE_BINARY_DIR}/docs/${page}.gz)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/docs
    COMMAND sh -c "gzip -9nc \"$0\" > \"$1\"" ${source} ${output}
    DEPENDS ${source}
    COMMENT "Compressing ${page}"
    VERBATIM)
  list(APPEND marl_gzipped ${output})
endforeach()
add_custom_target(marl_docs ALL DEPENDS ${marl_gzipped})
install(FILES ${CMAKE_BINARY_DIR}/docs/marlfind-cli.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/resources/completion/marlfind-cli
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES ${CMAKE_SOURCE_DIR}/docs/copyright DESTINATION ${MARL_DOC_DEST})
install(FILES ${CMAKE_BINARY_DIR}/docs/changelog.gz DESTINATION ${MARL_DOC_DEST})

if(TARGET marlfind)
  install(FILES ${CMAKE_BINARY_DIR}/docs/marlfind.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${CMAKE_SOURCE_DIR}/resources/marlfind.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${CMAKE_SOURCE_DIR}/resources/org.example.marlfind.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(FILES ${CMAKE_SOURCE_DIR}/resources/icons/app/marlfind.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  foreach(size ${MARL_ICON_SIZES})
    install(FILES ${MARL_ICON_DIR}/${size}x${size}/apps/marlfind.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
endif()

# The Debian package: scripts/package configures a release build and runs cpack in it.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME marlfind)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Marlfind developers <maintainers@marlfind.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop file finder over small databases of your disks")
set(CPACK_PACKAGE_DESCRIPTION
    "Marl records the names, sizes and times of the files and folders on local
and removable disks in small named databases, and then finds files by name,
filtered by date, size, folder and content, by reading those databases instead
of the disks. The package holds the Qt window program marlfind and the headless
companion marlfind-cli for scripts and scheduled jobs.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Libraries from the binaries; lsblk (disk identity) and xdg-open (opening files) are run.
# util-linux is essential, so it is named with the version of the release built for.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "util-linux (>= 2.38), xdg-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
if(MARL_WEB_SITE)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${MARL_WEB_SITE})
endif()
include(CPack)
