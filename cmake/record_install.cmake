# Run last of the install rules: writes QOR_INSTALL_RECORD, the files this install put in place,
# one a line, each with DESTDIR before it, for the uninstall target. CMake's own
# install_manifest.txt is not enough: it leaves DESTDIR out, and every cpack run overwrites it
# with the files of its staging directory, so that an uninstall after a cpack would miss the real
# install. A cpack run (its staging directory is _CPack_Packages) leaves the record alone.
if("$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}" MATCHES "/_CPack_Packages/")
  return()
endif()
list(TRANSFORM CMAKE_INSTALL_MANIFEST_FILES PREPEND "$ENV{DESTDIR}" OUTPUT_VARIABLE installed)
list(JOIN installed "\n" installed)
file(WRITE "${QOR_INSTALL_RECORD}" "${installed}\n")
