#pragma once

// An off-screen OpenGL context on an X display for tests: the test's own
// Xvfb when no display is set. Skips (available() false, with a reason) when
// neither works.

#include <string>
#include <sys/types.h>

struct _XDisplay;

namespace kelvane_ui::test {

// A GL function of the current context by name.
void (*gl_proc(const char* name))();

class GlDisplay {
public:
    GlDisplay();
    ~GlDisplay();
    GlDisplay(const GlDisplay&) = delete;
    GlDisplay& operator=(const GlDisplay&) = delete;

    bool available() const { return current_; }
    const std::string& why_not() const { return why_; }

private:
    pid_t server_ = -1;
    _XDisplay* display_ = nullptr;
    void* context_ = nullptr;
    unsigned long pbuffer_ = 0;
    bool current_ = false;
    std::string why_;
};

} // namespace kelvane_ui::test
