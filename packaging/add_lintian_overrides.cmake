# Run by cpack once the project is installed into its staging directory: a Debian package also
# carries its overrides of lintian's checks (packaging/lintian-overrides). The other packages
# and a plain install have no use for them. (file(INSTALL) would put DESTDIR before the path a
# second time: cpack sets it to the staging directory.)
if(CPACK_GENERATOR STREQUAL "DEB")
  set(overrides
      "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/share/lintian/overrides/qor")
  configure_file("${CPACK_QOR_LINTIAN_OVERRIDES}" "${overrides}" COPYONLY)
  file(CHMOD "${overrides}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endif()
