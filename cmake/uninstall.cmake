# Removes what an install of this build put in place: every file that install_manifest.txt
# lists, under $DESTDIR when it is set, as at the install. Directories stay, even when empty,
# since they may have been there before.
#   cmake -DQOR_MANIFEST=BUILD/install_manifest.txt -P uninstall.cmake
if(NOT QOR_MANIFEST OR NOT EXISTS "${QOR_MANIFEST}")
  message(FATAL_ERROR "Nothing to uninstall: ${QOR_MANIFEST} is missing (it is written by an install)")
endif()

file(STRINGS "${QOR_MANIFEST}" installed)
set(failed "")
foreach(file IN LISTS installed)
  set(path "$ENV{DESTDIR}${file}")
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
