# Removes what the last install of this build put in place: every file that QOR_INSTALL_RECORD
# lists (written by record_install.cmake, DESTDIR included), and nothing else. Directories stay,
# even when empty, since they may have been there before.
#   cmake -DQOR_INSTALL_RECORD=BUILD/installed_files.txt -P uninstall.cmake
if(NOT QOR_INSTALL_RECORD OR NOT EXISTS "${QOR_INSTALL_RECORD}")
  message(FATAL_ERROR "Nothing to uninstall: ${QOR_INSTALL_RECORD} is missing (an install writes it)")
endif()

file(STRINGS "${QOR_INSTALL_RECORD}" installed)
set(failed "")
foreach(path IN LISTS installed)
  if(IS_DIRECTORY "${path}" AND NOT IS_SYMLINK "${path}")
    message(WARNING "Left alone, a directory now: ${path}")
  elseif(EXISTS "${path}" OR IS_SYMLINK "${path}")
    file(REMOVE "${path}")
    if(EXISTS "${path}" OR IS_SYMLINK "${path}")
      list(APPEND failed "${path}")
    else()
      message(STATUS "Removed: ${path}")
    endif()
  else()
    message(STATUS "Already gone: ${path}")
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "Could not remove: ${failed}")
endif()
file(REMOVE "${QOR_INSTALL_RECORD}")
