/*
 * Sets up an OpenGL context through GLX without a window, drawing to a small pbuffer. The
 * constructor finds a display or starts an Xvfb of its own, connects, picks a configuration,
 * creates pbuffer and context and makes them current. A step that fails leaves its reason in why_
 * instead of throwing, so the destructor has to cope with any stage reached. It releases what
 * exists and stops the server last.
 */
#include "snapshot/gl_display.hpp"

#include "kel_testing/gl_driver.hpp"
#include "kel_testing/wait.hpp"

#include <GL/glx.h>
#include <X11/Xlib.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace kelvane_ui::test {

namespace {

// Xlib's default handler ends the process on a protocol error; this one logs it and lets the
// program go on. The handler is set for the whole process, not for one display.
int log_x_error(Display*, XErrorEvent* e) {
    std::cerr << "X error " << static_cast<int>(e->error_code) << " (ignored)\n";
    return 0;
}

bool has_program(const char* name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        // With "/a:/b" this tries /a/name, then /b/name; the next start, 6, is past the length of
        // 5 and ends the loop.
        if (access((dirs.substr(start, end - start) + "/" + name).c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace

void (*gl_proc(const char* name))() {
    return glXGetProcAddress(reinterpret_cast<const GLubyte*>(name));
}

GlDisplay::GlDisplay() {
    XSetErrorHandler(log_x_error);
    std::string name;
    if (const char* d = std::getenv("DISPLAY"); d != nullptr && *d != '\0') {
        name = d;
    } else {
        if (!has_program("Xvfb")) {
            why_ = "no X display and no Xvfb";
            return;
        }
        // Spreads processes running side by side over displays 200 to 699: process 1234 gets 200 +
        // 234 = 434. Two can still meet on one number.
        const int n = 200 + static_cast<int>(getpid() % 500);
        name = ":" + std::to_string(n);
        server_ = fork();
        if (server_ == 0) {
            execlp("Xvfb", "Xvfb", name.c_str(), "-screen", "0", "64x64x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            // Reached only when the exec fails. Unlike exit, _exit runs none of the exit handlers
            // and flushes none of the buffers the child copied from its parent.
            _exit(127);
        }
    }
    // Our own server takes a while to start; it may also end at once (its
    // display number taken).
    kel_testing::wait_until([&] {
        display_ = XOpenDisplay(name.c_str());
        if (display_ != nullptr)
            return true;
        if (server_ > 0 && waitpid(server_, nullptr, WNOHANG) == server_) {
            // The child has been reaped, so its number may be reused; the destructor must neither
            // signal nor wait for it. Returning true just ends the wait, and the null display
            // below reports the failure.
            server_ = -1;
            return true;
        }
        return false;
    });
    if (display_ == nullptr) {
        why_ = "cannot open X display " + name;
        return;
    }
    const int attributes[] = {GLX_DRAWABLE_TYPE,
                              GLX_PBUFFER_BIT,
                              GLX_RENDER_TYPE,
                              GLX_RGBA_BIT,
                              GLX_RED_SIZE,
                              8,
                              GLX_GREEN_SIZE,
                              8,
                              GLX_BLUE_SIZE,
                              8,
                              GLX_ALPHA_SIZE,
                              8,
                              None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(display_, DefaultScreen(display_), attributes, &count);
    if (configs == nullptr || count == 0) {
        why_ = "no GLX frame buffer configuration";
        return;
    }
    const int pb[] = {GLX_PBUFFER_WIDTH, 16, GLX_PBUFFER_HEIGHT, 16, None};
    pbuffer_ = glXCreatePbuffer(display_, configs[0], pb);
    context_ = glXCreateNewContext(display_, configs[0], GLX_RGBA_TYPE, nullptr, True);
    XFree(configs);
    if (context_ == nullptr || pbuffer_ == 0) {
        why_ = "no GLX context";
        return;
    }
    current_ = glXMakeContextCurrent(display_, pbuffer_, pbuffer_,
                                     static_cast<GLXContext>(context_)) == True;
    if (!current_)
        why_ = "cannot make the GLX context current";
    kel_testing::keep_gl_driver_loaded();
}

GlDisplay::~GlDisplay() {
    if (display_ != nullptr) {
        // Let go of the context first, as GLX puts off destroying one that is still current.
        glXMakeContextCurrent(display_, None, None, nullptr);
        if (context_ != nullptr)
            glXDestroyContext(display_, static_cast<GLXContext>(context_));
        if (pbuffer_ != 0)
            glXDestroyPbuffer(display_, pbuffer_);
        XCloseDisplay(display_);
    }
    if (server_ > 0) {
        // Only after the connection is closed, since Xlib ends a process whose server goes away
        // under it. The wait then reaps the child so that no zombie stays behind.
        kill(server_, SIGTERM);
        waitpid(server_, nullptr, 0);
    }
}

} // namespace kelvane_ui::test
