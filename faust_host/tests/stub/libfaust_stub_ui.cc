// The stand-in's C++ walk of an instance's user interface, exported under
// libfaust's own name for it.

extern "C" {
#include "stub.h"
}

#include <faust/gui/UI.h>

#include <new>
#include <vector>

class interpreter_dsp {
public:
    void buildUserInterface(UI* ui);
};

void interpreter_dsp::buildUserInterface(UI* ui) {
    if (reinterpret_cast<const StubInstance*>(this)->mode == soundfile_walked)
        ui->addSoundfile("s", "{'s.wav'}", nullptr);
}

void stub_throw_bad_alloc() {
    throw std::bad_alloc();
}

void stub_take_all_memory() {
    std::vector<char*> taken;
    for (;;)
        taken.push_back(new char[1 << 20]);
}
