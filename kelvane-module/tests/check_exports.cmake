# Fails unless LIBRARY defines exactly the entry points of a module library
# among its dynamic symbols: the fourteen of KELVANE_MODULE_EXPORT, and with
# -DSCREEN=ON also the six of KELVANE_SCREEN_MODULE_EXPORT.
execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY}
  OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${listing}")
set(names)
foreach(line ${lines})
  string(REGEX REPLACE "^.* " "" name "${line}")
  list(APPEND names ${name})
endforeach()
list(SORT names)
set(expected kelvane_module_abi kelvane_module_connected kelvane_module_free
  kelvane_module_get_param kelvane_module_get_state kelvane_module_menu
  kelvane_module_menu_choose kelvane_module_midi kelvane_module_new kelvane_module_reset
  kelvane_module_set_param kelvane_module_set_state kelvane_module_spec kelvane_module_tick)
if(SCREEN)
  list(APPEND expected kelvane_module_panel kelvane_module_art kelvane_module_lights
    kelvane_module_draw kelvane_module_pointer kelvane_module_screen_knobs)
endif()
list(SORT expected)
if(NOT names STREQUAL expected)
  message(FATAL_ERROR "exported: ${names}\nexpected: ${expected}")
endif()
