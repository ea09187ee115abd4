add_library(bf_warnings INTERFACE)
target_compile_options(bf_warnings INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wpedantic -Wno-missing-field-initializers>)

if(BF_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(BF_FUZZ)
  # Instrument the libraries for coverage; the fuzz executables add the fuzzer runtime themselves.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
