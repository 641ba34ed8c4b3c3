# Compiler settings for the project's own code (designated initializers may leave
# defaulted fields out). The engine relies on IEEE NaN and
# infinity rules and on bit-exact arithmetic: no contraction, never fast-math.
add_library(kel_options INTERFACE)
target_compile_options(kel_options INTERFACE
  -Wall -Wextra -Werror -Wno-missing-field-initializers -ffp-contract=off -fno-fast-math)

if(KEL_SANITIZE AND KEL_TSAN)
  message(FATAL_ERROR "KEL_SANITIZE and KEL_TSAN cannot be combined")
endif()
if(KEL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(KEL_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
