# `cpack -G DEB` in the build folder makes a Debian package of what `cmake --install` installs,
# below /usr, with the dependencies dpkg-shlibdeps finds in the programs and the plugins Qt loads
# at run time (which no program links) named here.
set(QUESTREL_DOC_DIR share/doc/questrel)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright DESTINATION ${QUESTREL_DOC_DIR})
install(FILES ${CMAKE_SOURCE_DIR}/docs/json.md DESTINATION ${QUESTREL_DOC_DIR})

# Debian's changelog, compressed as Debian wants it (the same bytes at every build).
execute_process(COMMAND date -u -R -d "${QUESTREL_RELEASE_DATE} 12:00"
  OUTPUT_VARIABLE QUESTREL_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE)
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  COMMAND gzip -9n -c ${CMAKE_BINARY_DIR}/packaging/changelog > ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog)
add_custom_target(questrel_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.gz DESTINATION ${QUESTREL_DOC_DIR})

set(CPACK_PACKAGE_NAME questrel)
set(CPACK_PACKAGE_VENDOR Tarnwell)
set(CPACK_PACKAGE_CONTACT "Tarnwell <support@questrel.tarnwell.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "meta-search client for many web search engines at once")
# Lines of at most 80 characters, as Debian shows them.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Questrel queries the web search engines of a category at once, picks the\n"
  "result links out of each result page and merges them into a session of\n"
  "folders and records. Sessions also hold local file hits, imported bookmarks\n"
  "and hand-made records. Links can be validated and folders exported as HTML\n"
  "pages. questrel-cli runs the same searches from scripts.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
  GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://questrel.tarnwell.example/)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window system's platform plugin, the SVG icon engine and the SQLite driver (Firefox's
# bookmarks) are plugins, and libcurl is loaded with the first transfer; Qt's own translations
# and a dictionary are welcome, not needed.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6svg6, libqt6sql6-sqlite, libcurl4")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, hunspell-en-us | hunspell-dictionary")
# The browser plugin in /usr/lib/questrel/ makes CPack call ldconfig after installing, which a
# private plugin does not need; lintian warns of it (a warning, not an error).
include(CPack)
