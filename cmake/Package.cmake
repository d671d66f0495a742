# The Debian package: cpack --config build/CPackConfig.cmake writes brev_VERSION_ARCH.deb.

# The release preset builds only brev and brevdict; the files installed beside them are made with
# them, so that cmake --install and cpack find everything after that build too.
add_dependencies(brevdict brev_man)
if(BREV_GUI)
  add_dependencies(brev brev_icons)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brev)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "viewer of an explanatory dictionary of the Russian language")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "brev shows one dictionary in a window: a search box with a lookup history,\n"
    "the list of headwords and the article of the current one. Double-clicking a\n"
    "word in an article looks it up. brevdict reads, checks and builds its\n"
    "dictionaries from TSV, DSL, StarDict and dictd sources. A small sample\n"
    "dictionary is included.")
set(CPACK_PACKAGE_CONTACT "brev maintainers <maintainers@users.noreply.c-seed-3ef65084.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${BREV_WEBSITE_URL})
# The libraries come from dpkg-shlibdeps (Qt WebEngine's helper process with them); the fonts the
# window and the articles are laid out for are not linked, so they are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation")
# The desktop launcher tells on the desktop, through notify-send, that it cannot make its data
# folder; without it the message goes to standard error only.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libnotify-bin")
include(CPack)
