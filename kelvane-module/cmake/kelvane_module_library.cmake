# kelvane_module_library(TARGET sources...): a module library (a shared object
# the native host loads) made with the SDK. It exports the kelvane_module_*
# symbols and nothing else: hidden visibility alone would still export the
# instances of standard templates, so a version script decides.
set(KELVANE_MODULE_EXPORTS ${CMAKE_CURRENT_LIST_DIR}/kelvane_module.map)

function(kelvane_module_library target)
  add_library(${target} MODULE ${ARGN})
  set_target_properties(${target} PROPERTIES PREFIX "" CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_link_libraries(${target} PRIVATE kelvane_module::kelvane_module
    -Wl,--version-script=${KELVANE_MODULE_EXPORTS})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${KELVANE_MODULE_EXPORTS})
endfunction()
