/* The interface header compiles as C. */
#include "kelvane_module.h"

size_t kelvane_c_table_size(void);

size_t kelvane_c_table_size(void) { return sizeof(kelvane_built_in_table); }
