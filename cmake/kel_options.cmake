# Compiler settings for the project's own code (designated initializers may leave
# defaulted fields out). The engine relies on IEEE NaN and
# infinity rules and on bit-exact arithmetic: no contraction, never fast-math.
# Wide vector types stay inside functions built for AVX and chosen at run
# time, never crossing a call between code built otherwise: the note on their
# calling convention is not needed.
add_library(kel_options INTERFACE)
target_compile_options(kel_options INTERFACE
  -Wall -Wextra -Werror -Wno-missing-field-initializers -Wno-psabi -ffp-contract=off
  -fno-fast-math)

# The fuzz build is the sanitizers' build with the fuzzer's coverage
# instrumentation in all code, so that the fuzz targets reach the libraries as
# every program links them; only the targets add libFuzzer's main.
if(KEL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "KEL_FUZZ needs Clang, which brings libFuzzer: CC=clang CXX=clang++")
  endif()
  if(KEL_TSAN)
    message(FATAL_ERROR "KEL_FUZZ and KEL_TSAN cannot be combined")
  endif()
  set(KEL_SANITIZE ON)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
if(KEL_SANITIZE AND KEL_TSAN)
  message(FATAL_ERROR "KEL_SANITIZE and KEL_TSAN cannot be combined")
endif()
if(KEL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  # Under ASan's instrumentation GCC 12 takes members of std::variant and
  # std::optional for uninitialised; the plain build keeps the warning.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(kel_options INTERFACE -Wno-maybe-uninitialized)
  endif()
endif()
if(KEL_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# GCC 12 reports overlaps inside std::string that cannot happen when it inlines
# deeply (-O3, Release builds): its -Wrestrict false positive, fixed in GCC 13.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(kel_options INTERFACE -Wno-restrict)
endif()
# At -O3 (Release builds) GCC 12 also takes members of std::variant and braced
# temporaries for uninitialised; the -O2 build the tests use keeps the warning
# as an error.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(kel_options INTERFACE $<$<CONFIG:Release>:-Wno-maybe-uninitialized>)
endif()

