add_library(bf_warnings INTERFACE)
target_compile_options(bf_warnings INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wpedantic -Wno-missing-field-initializers>)

if(BF_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(BF_FUZZ)
  # Everything is built with the fuzzer's coverage and with ASan and UBSan, so a fault in an engine
  # library is caught where it happens, not only in a fuzz target's own file. The fuzz executables
  # add the fuzzer runtime themselves (bf_fuzz_target).
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
