# Resources of a module: kv_add_resources(target SOURCE file.json [DEPENDS file...]) compiles
# the resource source with kvrescomp into a C++ source that is added to the target. Files the
# source names (bitmaps) are tracked through a depfile.
function(kv_add_resources target)
  cmake_parse_arguments(R "" "SOURCE" "DEPENDS" ${ARGN})
  if(NOT R_SOURCE)
    message(FATAL_ERROR "kv_add_resources(${target}): SOURCE is required")
  endif()
  get_filename_component(source ${R_SOURCE} ABSOLUTE)
  get_filename_component(stem ${R_SOURCE} NAME_WE)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${target}_${stem}_resources.cpp)
  add_custom_command(
    OUTPUT ${output}
    COMMAND kvrescomp ${source} ${output} --depfile ${output}.d
    DEPENDS kvrescomp ${source} ${R_DEPENDS}
    DEPFILE ${output}.d
    COMMENT "Compiling resources ${R_SOURCE} of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
endfunction()
