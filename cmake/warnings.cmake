# Warnings apply to our own targets only; third-party code builds without them.
function(quiverlen_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wold-style-cast -Wcast-qual
    -Woverloaded-virtual -Wformat=2 -Wimplicit-fallthrough
    -Wmissing-declarations -Wextra-semi)
  if(QUIVERLEN_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
