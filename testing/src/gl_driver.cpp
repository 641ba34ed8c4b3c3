/*
 * Pins the shared libraries already loaded from a path containing /dri/, so that a later dlclose
 * cannot unload them: their paths are gathered first, then each is reopened with flags that load
 * nothing new.
 */
#include "kel_testing/gl_driver.hpp"

#include <dlfcn.h>
#include <link.h>

#include <string>
#include <vector>

namespace kel_testing {

namespace {

int collect_drivers(dl_phdr_info* info, std::size_t, void* out) {
    const std::string path = info->dlpi_name;
    if (path.find("/dri/") != std::string::npos)
        static_cast<std::vector<std::string>*>(out)->push_back(path);
    return 0;
}

} // namespace

void keep_gl_driver_loaded() {
    std::vector<std::string> drivers;
    dl_iterate_phdr(collect_drivers, &drivers);
    // Outside the iteration, which holds the loader's lock.
    for (const std::string& path : drivers)
        dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

} // namespace kel_testing
