# qor_link_statically(TARGET): links a C++ program statically where the C library allows it,
# else only the C++ runtime and libgcc; sanitizer builds cannot be static and are left as they are.
# A static program maps no shared libraries at its start: the dynamic loader's symbol look-ups were
# most of the form's work before its first screen.
include(CheckCXXSourceCompiles)
function(qor_link_statically target)
  if(QOR_SANITIZE)
    return()
  endif()
  set(CMAKE_REQUIRED_LINK_OPTIONS -static)
  check_cxx_source_compiles("int main() { return 0; }" QOR_CXX_CAN_LINK_STATIC)
  unset(CMAKE_REQUIRED_LINK_OPTIONS)
  if(QOR_CXX_CAN_LINK_STATIC)
    target_link_options(${target} PRIVATE -static)
  else()
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
endfunction()
