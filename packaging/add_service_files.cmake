# Run by cpack once the project is installed into its staging directory: a Debian package also
# carries the systemd units of the form as a service of its own (installed, not enabled), with
# the path of qorapp the package installs, and the inetd line and sshd block as examples.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
  if(IS_ABSOLUTE "${CPACK_QOR_BINDIR}")
    set(QORAPP "${CPACK_QOR_BINDIR}/qorapp")
  else()
    set(QORAPP "${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_QOR_BINDIR}/qorapp")
  endif()
  set(units "${root}/lib/systemd/system")
  configure_file("${CPACK_QOR_SERVICE_SOURCES}/systemd/qor-door.socket" "${units}/qor-door.socket"
                 COPYONLY)
  configure_file("${CPACK_QOR_SERVICE_SOURCES}/systemd/qor-door@.service.in"
                 "${units}/qor-door@.service" @ONLY)
  set(examples "${root}/share/doc/qor/examples")
  foreach(example inetd.conf sshd_config)
    configure_file("${CPACK_QOR_SERVICE_SOURCES}/examples/${example}" "${examples}/${example}"
                   COPYONLY)
  endforeach()
  file(CHMOD "${units}/qor-door.socket" "${units}/qor-door@.service" "${examples}/inetd.conf"
       "${examples}/sshd_config" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endif()
