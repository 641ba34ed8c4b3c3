# find_package(kelvane_module): the module SDK's library and headers as the
# target kelvane_module::kelvane_module (C++20), and kelvane_module_library().
include(${CMAKE_CURRENT_LIST_DIR}/kelvane_module_targets.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/kelvane_module_library.cmake)
