# qor_link_in_order(TARGET ORDER_FILE LIBRARIES...): where the program is linked statically and
# lld is at hand, links TARGET with lld, which lays out the functions and data named in ORDER_FILE
# first and in that order. Each function and each variable of TARGET and of LIBRARIES is then a
# section of its own, so that only what is named moves, and each segment starts a page, so that
# what comes first of it does too. QOR_LINKED_IN_ORDER is defined for the libraries' code, which
# may then rely on where a name lands, and set as a property of TARGET for its tests. Elsewhere
# the program is linked as usual: the same program, laid out in the order of its objects.
include(CheckLinkerFlag)
function(qor_link_in_order target order_file)
  if(QOR_SANITIZE OR NOT QOR_CXX_CAN_LINK_STATIC)
    return()
  endif()
  check_linker_flag(CXX "-fuse-ld=lld" QOR_CXX_CAN_LINK_WITH_LLD)
  if(NOT QOR_CXX_CAN_LINK_WITH_LLD)
    return()
  endif()
  # A name that is not in the program (renamed, or another C library's) is passed over quietly.
  target_link_options(${target} PRIVATE -fuse-ld=lld
    "LINKER:--symbol-ordering-file=${order_file}" LINKER:--no-warn-symbol-ordering
    LINKER:-z,separate-loadable-segments)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${order_file}")
  set_property(TARGET ${target} PROPERTY QOR_LINKED_IN_ORDER ON)
  foreach(code ${target} ${ARGN})
    target_compile_options(${code} PRIVATE -ffunction-sections -fdata-sections)
    target_compile_definitions(${code} PRIVATE QOR_LINKED_IN_ORDER)
  endforeach()
endfunction()
