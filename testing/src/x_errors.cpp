/*
 * Replaces Xlib's process-wide error handler, whose default ends the program, with one that prints
 * the error's codes and lets the caller go on.
 */
#include "kel_testing/x_errors.hpp"

#include <X11/Xlib.h>

#include <cstdio>

namespace kel_testing {

namespace {

int log_error(Display*, XErrorEvent* e) {
    std::fprintf(stderr, "X error %d (request %d.%d) ignored\n", static_cast<int>(e->error_code),
                 static_cast<int>(e->request_code), static_cast<int>(e->minor_code));
    return 0;
}

} // namespace

void log_x_errors() {
    XSetErrorHandler(log_error);
}

} // namespace kel_testing
