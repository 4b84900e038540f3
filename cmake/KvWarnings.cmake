# Warnings for our own code. Call kv_warnings(target) on every target we build.
# The project's own builds (scripts/build, fuzz/run, CI) turn KV_WERROR on and so keep the tree
# free of warnings; a plain CMake build, with whatever compiler and build type a user has,
# reports them without failing.
# GCC 12's optimiser in a Release build reports a false -Wrestrict for a one-letter string
# literal put before a temporary string ("." + name()); the code writes such a letter as a
# character ('.' + name()), which it does not mistake. CI's release build of the driver, its
# platform and kavel finds a new one there.
option(KV_WERROR "Treat compiler warnings as errors (the project's scripts turn it on)" OFF)

function(kv_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic
    -Wno-unused-parameter -Wno-missing-field-initializers)
  if(KV_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(KV_SANITIZE)
    # The sanitizers' instrumentation makes GCC report uninitialised use inside the standard
    # library (std::regex, std::function) where there is none; the normal build keeps the check.
    target_compile_options(${target} PRIVATE -Wno-maybe-uninitialized)
  endif()
endfunction()
