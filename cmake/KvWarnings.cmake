# Warnings as errors for our own code. Call kv_warnings(target) on every target we build.
function(kv_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror
    -Wno-unused-parameter -Wno-missing-field-initializers)
  if(KV_SANITIZE)
    # The sanitizers' instrumentation makes GCC report uninitialised use inside the standard
    # library (std::regex, std::function) where there is none; the normal build keeps the check.
    target_compile_options(${target} PRIVATE -Wno-maybe-uninitialized)
  endif()
endfunction()
