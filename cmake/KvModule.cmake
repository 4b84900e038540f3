# A Windows-style module (DLL) on ELF: a shared library whose entry point DllMain is the ELF
# entry (LoadLibraryW calls it; it is not exported) and whose exports are exactly the names of
# a linker version script.
#
#   kv_add_module(NAME
#     SOURCES file...
#     [ENTRY DllMain]              entry point symbol; omitted: the module has none
#     [EXPORTS version-script]     names the module exports; omitted: everything with default visibility
#     [OUTPUT_NAME name]           file name without extension
#     [SUFFIX .dll]                file extension (default .dll)
#     [OUTPUT_DIR dir]             where the module is written
#     [LINK lib...])
function(kv_add_module name)
  cmake_parse_arguments(M "" "ENTRY;EXPORTS;OUTPUT_NAME;SUFFIX;OUTPUT_DIR" "SOURCES;LINK" ${ARGN})
  add_library(${name} MODULE ${M_SOURCES})
  kv_warnings(${name})
  if(NOT M_SUFFIX)
    set(M_SUFFIX ".dll")
  endif()
  if(NOT M_OUTPUT_NAME)
    set(M_OUTPUT_NAME ${name})
  endif()
  set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX "${M_SUFFIX}"
    OUTPUT_NAME "${M_OUTPUT_NAME}")
  if(M_OUTPUT_DIR)
    set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY "${M_OUTPUT_DIR}")
    file(RELATIVE_PATH rel "${M_OUTPUT_DIR}" "${KV_LIB_DIR}")
    if(rel STREQUAL "")
      set(rel ".")
    endif()
    set_target_properties(${name} PROPERTIES BUILD_RPATH "\$ORIGIN;\$ORIGIN/${rel}")
  endif()
  if(M_ENTRY)
    target_link_options(${name} PRIVATE "-Wl,-e,${M_ENTRY}")
  endif()
  if(M_EXPORTS)
    target_link_options(${name} PRIVATE "-Wl,--version-script=${M_EXPORTS}")
    set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${M_EXPORTS})
  endif()
  target_link_options(${name} PRIVATE "-Wl,--no-undefined")
  if(M_LINK)
    target_link_libraries(${name} PRIVATE ${M_LINK})
  endif()
endfunction()

# A platform library named like the host's (libkavel12.so, ...), written to lib/.
function(kv_add_platform_library name)
  cmake_parse_arguments(L "" "" "SOURCES;PUBLIC_LINK;PRIVATE_LINK;INCLUDE" ${ARGN})
  add_library(${name} SHARED ${L_SOURCES})
  kv_warnings(${name})
  # Thread-local data goes in the static TLS block. A library that comes in with the driver is
  # unloaded with it, and the dynamic TLS of an unloaded library leaves LeakSanitizer a stale
  # range to scan at exit, which crashes its tracer. The few bytes fit glibc's dlopen reserve.
  target_compile_options(${name} PRIVATE -ftls-model=initial-exec)
  set_target_properties(${name} PROPERTIES BUILD_RPATH "\$ORIGIN")
  target_link_options(${name} PRIVATE "-Wl,--no-undefined")
  if(L_INCLUDE)
    target_include_directories(${name} PUBLIC ${L_INCLUDE})
  endif()
  if(L_PUBLIC_LINK)
    target_link_libraries(${name} PUBLIC ${L_PUBLIC_LINK})
  endif()
  if(L_PRIVATE_LINK)
    target_link_libraries(${name} PRIVATE ${L_PRIVATE_LINK})
  endif()
endfunction()

# A GoogleTest executable registered with CTest. Tests run from the runtime tree so that
# modules are found the way the host finds them.
function(kv_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LINK" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  kv_warnings(${name})
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main ${T_LINK})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    BUILD_RPATH "\$ORIGIN/../lib")
  include(GoogleTest)
  gtest_discover_tests(${name} WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests DISCOVERY_TIMEOUT 60)
endfunction()
