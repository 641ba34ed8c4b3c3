// The stand-in's C++ walk of an instance's user interface, exported under
// libfaust's own name for it.

#include <faust/gui/UI.h>

extern "C" int stub_mode;

class interpreter_dsp {
public:
    void buildUserInterface(UI* ui);
};

void interpreter_dsp::buildUserInterface(UI* ui) {
    if (stub_mode == 5)
        ui->addSoundfile("s", "{'s.wav'}", nullptr);
}
