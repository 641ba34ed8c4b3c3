/*
 * Lets tests drive the generated Faust delay by control index, one sample at a time. The
 * constructor initialises the DSP, has it report its controls to a collector, and keeps pointers
 * to their values in the order the tests use. set writes through those pointers and tick computes
 * a block of one frame, so a new value counts from the next tick.
 */
#include "oracle/oracle.hpp"

#include "pingpong_oracle.hpp"

#include <string>
#include <vector>

namespace oracle {

namespace {

// Collects the zones in declaration order.
struct Zones : public UI {
    // Both vectors grow together in add, so index i means the same control in each.
    std::vector<FAUSTFLOAT*> zones;
    std::vector<std::string> labels;
    void add(const char* label, FAUSTFLOAT* zone) {
        labels.push_back(label);
        zones.push_back(zone);
    }
    void openTabBox(const char*) override {}
    void openHorizontalBox(const char*) override {}
    void openVerticalBox(const char*) override {}
    void closeBox() override {}
    void addButton(const char* label, FAUSTFLOAT* zone) override { add(label, zone); }
    void addCheckButton(const char* label, FAUSTFLOAT* zone) override { add(label, zone); }
    void addVerticalSlider(const char* label, FAUSTFLOAT* zone, FAUSTFLOAT, FAUSTFLOAT, FAUSTFLOAT,
                           FAUSTFLOAT) override {
        add(label, zone);
    }
    void addHorizontalSlider(const char* label, FAUSTFLOAT* zone, FAUSTFLOAT, FAUSTFLOAT,
                             FAUSTFLOAT, FAUSTFLOAT) override {
        add(label, zone);
    }
    void addNumEntry(const char* label, FAUSTFLOAT* zone, FAUSTFLOAT, FAUSTFLOAT, FAUSTFLOAT,
                     FAUSTFLOAT) override {
        add(label, zone);
    }
    // Bargraphs are values the DSP writes for display, not controls, so they aren't collected.
    void addHorizontalBargraph(const char*, FAUSTFLOAT*, FAUSTFLOAT, FAUSTFLOAT) override {}
    void addVerticalBargraph(const char*, FAUSTFLOAT*, FAUSTFLOAT, FAUSTFLOAT) override {}
    void addSoundfile(const char*, const char*, Soundfile**) override {}
};

} // namespace

// The zones point at fields inside dsp, so the two are kept together in one heap object that
// doesn't move.
struct PingPong::Dsp {
    PingPongOracle dsp;
    std::vector<FAUSTFLOAT*> zones;
};

PingPong::PingPong(int sample_rate) : dsp_(std::make_unique<Dsp>()) {
    dsp_->dsp.init(sample_rate);
    Zones z;
    dsp_->dsp.buildUserInterface(&z);
    // The compiler lists the controls by name; the module by their order keys.
    for (const char* name : {"Time", "Feedback", "Tone", "Low Cut", "Width", "Mix", "Stereo"})
        for (std::size_t i = 0; i < z.labels.size(); ++i)
            if (z.labels[i] == name)
                dsp_->zones.push_back(z.zones[i]);
}

// Defined here because unique_ptr needs the complete Dsp to delete it.
PingPong::~PingPong() = default;

// The index must be 0 to 6, and neither it nor the value is checked or clamped.
void PingPong::set(int index, float value) {
    *dsp_->zones[std::size_t(index)] = value;
}

// compute wants pointers to non-const samples, so the inputs are copied first; that also lets in
// and out be the same array.
void PingPong::tick(const float in[2], float out[2]) {
    float l = in[0], r = in[1];
    float* ins[2] = {&l, &r};
    float* outs[2] = {&out[0], &out[1]};
    dsp_->dsp.compute(1, ins, outs);
}

} // namespace oracle
