/*
 * Gives each compiled-in module kind a number, its row in one constexpr table, and ties that
 * number to the kind's name, category and legacy type. The same number selects the kind's spec in
 * the built-in table, so a lookup goes from name to row with built_in_index and from row to Spec
 * with built_in_table. A name that is not in the list yields -1, which has to be ruled out before
 * it is used as a position. For example "OscA" gives 35, and entry 35 of the spec table is its
 * description. Adding, removing or moving a row therefore has to be matched in the spec table.
 */
#pragma once

// The built-in module kinds in the fixed order of the static spec table.

#include "rovivev/spec/spec.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace rovivev::spec {

// One line of the table, holding just enough to identify a kind; ports, knobs and modes are in the
// Spec at the same position. It is a plain aggregate without default member values, so a row must
// spell out all three fields: a legacy type left out would become 0, which does not read as "not
// legacy".
struct KindRow {
    // The full name including any family prefix, and the key that tells rows apart. The prefix
    // matters because families reuse short names: "Delay" is row 79, "custom/Delay" row 27 and
    // "kel/Delay" row 207, three different kinds. Upper and lower case count too, so "sH" is found
    // at row 98 but "SH" is not found at all. The views in the table point at string literals,
    // which last as long as the program, so copies of them stay valid.
    std::string_view kind;
    // Stored per row because it can't be derived from the short name: "Invert" is filed under
    // "logic" but "custom/Invert" under "level". The custom rows also use some labels of their
    // own, such as "mix" where the legacy and kel rows have "mixer", and "mod", "route" and
    // "util". Code that groups kinds by comparing this text will keep "mix" and "mixer" apart.
    std::string_view category;
    // Signed and 16 bits wide so that one field can hold both the -1 marker and the type numbers,
    // which go up to 208 here and would not fit a signed byte. Test for -1 before narrowing to the
    // 8-bit type a Spec or a patch file module uses, since -1 would turn into 255 there. Each
    // number other than -1 occurs in one row only, so a type identifies a single kind: 87 leads to
    // "FltLP" at row 8. Keep it that way when adding rows.
    std::int16_t legacy_type; // -1 for kinds that are not legacy
};

// Has to equal the number of rows written below. With more rows than this the array does not
// compile, but with fewer it still does, and the rest is filled with rows whose kind is empty and
// whose legacy type is 0. Valid positions run from 0 to 236; a row appended at the end gets 237
// and raises this to 238.
inline constexpr std::size_t built_in_count = 237;

// A row's place is its identity, and the number after each row only repeats it for the reader.
// Inserting in the middle shifts every later kind: a new row at 29 would move "Keyboard" to 30 and
// "Out2" to 31, and leave the trailing numbers wrong. Appending keeps existing positions as they
// are. Rows are not sorted by name, legacy type or family, so a binary search on the table won't
// work, and families are not contiguous: the legacy kinds sit at 8, 9 and 29 to 191. Tell a legacy
// kind by its type field and not by its position.
inline constexpr std::array<KindRow, built_in_count> kind_table = {
    KindRow{"custom/Constant", "util", -1}, // 0
    KindRow{"custom/Keyboard", "io", -1}, // 1
    KindRow{"custom/Out2", "io", -1}, // 2
    KindRow{"custom/OscA", "osc", -1}, // 3
    KindRow{"custom/OscSine", "osc", -1}, // 4
    KindRow{"custom/Noise", "osc", -1}, // 5
    KindRow{"custom/FltMulti", "filter", -1}, // 6
    KindRow{"custom/FltLadder", "filter", -1}, // 7
    KindRow{"FltLP", "filter", 87}, // 8
    KindRow{"FltHP", "filter", 134}, // 9
    KindRow{"custom/EnvADSR", "env", -1}, // 10
    KindRow{"custom/EnvAD", "env", -1}, // 11
    KindRow{"custom/LfoA", "mod", -1}, // 12
    KindRow{"custom/SampleHold", "mod", -1}, // 13
    KindRow{"custom/LevMult", "level", -1}, // 14
    KindRow{"custom/LevAmp", "level", -1}, // 15
    KindRow{"custom/LevAdd", "level", -1}, // 16
    KindRow{"custom/Invert", "level", -1}, // 17
    KindRow{"custom/LevScaler", "level", -1}, // 18
    KindRow{"custom/Mix2", "mix", -1}, // 19
    KindRow{"custom/Mix4", "mix", -1}, // 20
    KindRow{"custom/Mix8", "mix", -1}, // 21
    KindRow{"custom/Pan", "mix", -1}, // 22
    KindRow{"custom/XFade", "mix", -1}, // 23
    KindRow{"custom/Switch2", "route", -1}, // 24
    KindRow{"custom/Overdrive", "fx", -1}, // 25
    KindRow{"custom/ClipLev", "fx", -1}, // 26
    KindRow{"custom/Delay", "fx", -1}, // 27
    KindRow{"custom/NoteScaler", "util", -1}, // 28
    KindRow{"Keyboard", "io", 1}, // 29
    KindRow{"Out2", "io", 4}, // 30
    KindRow{"FxIn", "io", 127}, // 31
    KindRow{"Constant", "level", 43}, // 32
    KindRow{"EnvADSR", "env", 20}, // 33
    KindRow{"EnvADR", "env", 84}, // 34
    KindRow{"OscA", "osc", 97}, // 35
    KindRow{"OscB", "osc", 7}, // 36
    KindRow{"OscC", "osc", 9}, // 37
    KindRow{"OscD", "osc", 96}, // 38
    KindRow{"ConstSwT", "level", 50}, // 39
    KindRow{"LevAmp", "level", 81}, // 40
    KindRow{"LevAdd", "level", 112}, // 41
    KindRow{"LevMult", "level", 44}, // 42
    KindRow{"ModAmt", "level", 195}, // 43
    KindRow{"Mix21B", "mixer", 66}, // 44
    KindRow{"Mix41A", "mixer", 193}, // 45
    KindRow{"Mix41B", "mixer", 19}, // 46
    KindRow{"Mix41C", "mixer", 123}, // 47
    KindRow{"Mix81A", "mixer", 116}, // 48
    KindRow{"XFade", "mixer", 18}, // 49
    KindRow{"swOnOffT", "switch", 76}, // 50
    KindRow{"sw21", "switch", 100}, // 51
    KindRow{"Invert", "logic", 5}, // 52
    KindRow{"Mix11A", "mixer", 184}, // 53
    KindRow{"Mix11S", "mixer", 185}, // 54
    KindRow{"Mix21A", "mixer", 194}, // 55
    KindRow{"LfoA", "lfo", 26}, // 56
    KindRow{"LfoB", "lfo", 190}, // 57
    KindRow{"LfoC", "lfo", 24}, // 58
    KindRow{"stChorus", "fx", 94}, // 59
    KindRow{"FltNord", "filter", 51}, // 60
    KindRow{"DelayB", "fx", 177}, // 61
    KindRow{"Overdrive", "shaper", 62}, // 62
    KindRow{"Noise", "osc", 31}, // 63
    KindRow{"EnvD", "env", 55}, // 64
    KindRow{"LevConv", "level", 157}, // 65
    KindRow{"LevScaler", "level", 115}, // 66
    KindRow{"Glide", "level", 158}, // 67
    KindRow{"OscPM", "osc", 183}, // 68
    KindRow{"FltMulti", "filter", 49}, // 69
    KindRow{"sw41", "switch", 79}, // 70
    KindRow{"MixFader", "mixer", 161}, // 71
    KindRow{"Mix41S", "mixer", 140}, // 72
    KindRow{"In2", "io", 170}, // 73
    KindRow{"Clip", "shaper", 61}, // 74
    KindRow{"DlySingleA", "fx", 172}, // 75
    KindRow{"DlySingleB", "fx", 173}, // 76
    KindRow{"EnvH", "env", 41}, // 77
    KindRow{"OscDual", "osc", 164}, // 78
    KindRow{"Delay", "logic", 42}, // 79
    KindRow{"ModADSR", "env", 23}, // 80
    KindRow{"saturate", "shaper", 28}, // 81
    KindRow{"Phaser", "fx", 192}, // 82
    KindRow{"OscString", "osc", 13}, // 83
    KindRow{"FlipFlop", "logic", 91}, // 84
    KindRow{"EqPeak", "filter", 103}, // 85
    KindRow{"Eq2Band", "filter", 32}, // 86
    KindRow{"Eq3Band", "filter", 33}, // 87
    KindRow{"DlyStereo", "fx", 182}, // 88
    KindRow{"FltClassic", "filter", 92}, // 89
    KindRow{"shpExp", "shaper", 34}, // 90
    KindRow{"Digitizer", "fx", 118}, // 91
    KindRow{"WahWah", "filter", 125}, // 92
    KindRow{"FltComb", "filter", 162}, // 93
    KindRow{"MonoKey", "io", 199}, // 94
    KindRow{"sw12", "switch", 90}, // 95
    KindRow{"ValSw2", "switch", 105}, // 96
    KindRow{"Rect", "shaper", 82}, // 97
    KindRow{"sH", "level", 53}, // 98
    KindRow{"TH", "level", 139}, // 99
    KindRow{"DelayDual", "fx", 174}, // 100
    KindRow{"ADConv", "logic", 131}, // 101
    KindRow{"DAConv", "logic", 132}, // 102
    KindRow{"Device", "io", 30}, // 103
    KindRow{"status", "io", 197}, // 104
    KindRow{"OscNoise", "osc", 106}, // 105
    KindRow{"EnvAHD", "env", 46}, // 106
    KindRow{"EnvMulti", "env", 52}, // 107
    KindRow{"EnvADDSR", "env", 119}, // 108
    KindRow{"WaveWrap", "shaper", 74}, // 109
    KindRow{"ModAHD", "env", 169}, // 110
    KindRow{"FltPhase", "filter", 102}, // 111
    KindRow{"ClkGen", "seq", 68}, // 112
    KindRow{"seqLev", "seq", 146}, // 113
    KindRow{"seqVal", "seq", 145}, // 114
    KindRow{"seqEvent", "seq", 144}, // 115
    KindRow{"KeyQuant", "note", 152}, // 116
    KindRow{"ClkDiv", "seq", 69}, // 117
    KindRow{"Pulse", "logic", 38}, // 118
    KindRow{"sw81", "switch", 15}, // 119
    KindRow{"NoteQuant", "note", 75}, // 120
    KindRow{"FltStatic", "filter", 54}, // 121
    KindRow{"FltVoice", "filter", 45}, // 122
    KindRow{"seqNote", "seq", 121}, // 123
    KindRow{"OscPerc", "osc", 196}, // 124
    KindRow{"Flanger", "fx", 89}, // 125
    KindRow{"DelayA", "fx", 176}, // 126
    KindRow{"DrumSynth", "osc", 58}, // 127
    KindRow{"swOnOffM", "switch", 36}, // 128
    KindRow{"sw21M", "switch", 187}, // 129
    KindRow{"sw12M", "switch", 186}, // 130
    KindRow{"ConstSwM", "level", 188}, // 131
    KindRow{"sw14", "switch", 88}, // 132
    KindRow{"sw18", "switch", 78}, // 133
    KindRow{"ValSw1", "switch", 17}, // 134
    KindRow{"Mux81", "switch", 124}, // 135
    KindRow{"Mux18", "switch", 21}, // 136
    KindRow{"Mux81X", "switch", 60}, // 137
    KindRow{"WindSw", "switch", 85}, // 138
    KindRow{"Fade1", "mixer", 113}, // 139
    KindRow{"Fade2", "mixer", 114}, // 140
    KindRow{"LevMod", "level", 117}, // 141
    KindRow{"MinMax", "level", 128}, // 142
    KindRow{"Pan", "mixer", 47}, // 143
    KindRow{"Mix81B", "mixer", 40}, // 144
    KindRow{"MixStereo", "mixer", 48}, // 145
    KindRow{"Reverb", "fx", 12}, // 146
    KindRow{"RndPattern", "random", 208}, // 147
    KindRow{"Compress", "fx", 150}, // 148
    KindRow{"OscShpA", "osc", 163}, // 149
    KindRow{"OscShpB", "osc", 8}, // 150
    KindRow{"OscMaster", "osc", 27}, // 151
    KindRow{"PShift", "fx", 167}, // 152
    KindRow{"Gate", "logic", 64}, // 153
    KindRow{"RndClkB", "random", 206}, // 154
    KindRow{"RndTrig", "random", 205}, // 155
    KindRow{"E8Counter", "logic", 86}, // 156
    KindRow{"BinCounter", "logic", 130}, // 157
    KindRow{"ZeroCnt", "note", 160}, // 158
    KindRow{"Out4", "io", 3}, // 159
    KindRow{"In4", "io", 171}, // 160
    KindRow{"NoteSend", "io", 143}, // 161
    KindRow{"CtrlSend", "io", 141}, // 162
    KindRow{"PCSend", "io", 142}, // 163
    KindRow{"CtrlRcv", "io", 147}, // 164
    KindRow{"NoteRcv", "io", 148}, // 165
    KindRow{"NoteZone", "io", 149}, // 166
    KindRow{"Automate", "io", 57}, // 167
    KindRow{"CompLev", "logic", 59}, // 168
    KindRow{"CompSig", "logic", 159}, // 169
    KindRow{"DlyEight", "fx", 181}, // 170
    KindRow{"DelayQuad", "fx", 175}, // 171
    KindRow{"DlyShiftReg", "fx", 179}, // 172
    KindRow{"DlyClock", "fx", 178}, // 173
    KindRow{"EnvFollow", "level", 71}, // 174
    KindRow{"NoiseGate", "level", 189}, // 175
    KindRow{"seqCtr", "seq", 154}, // 176
    KindRow{"RndClkA", "random", 204}, // 177
    KindRow{"RandomA", "random", 200}, // 178
    KindRow{"RandomB", "random", 202}, // 179
    KindRow{"NoteScaler", "note", 72}, // 180
    KindRow{"PartQuant", "note", 22}, // 181
    KindRow{"NoteDet", "note", 156}, // 182
    KindRow{"shpStatic", "shaper", 83}, // 183
    KindRow{"LfoShpA", "lfo", 25}, // 184
    KindRow{"FreqShift", "fx", 98}, // 185
    KindRow{"MetNoise", "osc", 29}, // 186
    KindRow{"scratch", "fx", 63}, // 187
    KindRow{"PitchTrack", "note", 198}, // 188
    KindRow{"DXRouter", "osc", 165}, // 189
    KindRow{"Operator", "osc", 180}, // 190
    KindRow{"Vocoder", "filter", 108}, // 191
    KindRow{"faust/MoogLP", "filter", -1}, // 192
    KindRow{"kel/VCO", "osc", -1}, // 193
    KindRow{"kel/Wavetable", "osc", -1}, // 194
    KindRow{"kel/SVF", "filter", -1}, // 195
    KindRow{"kel/ADSR", "env", -1}, // 196
    KindRow{"kel/LFO", "lfo", -1}, // 197
    KindRow{"kel/Noise", "osc", -1}, // 198
    KindRow{"kel/Folder", "shaper", -1}, // 199
    KindRow{"kel/VCA", "level", -1}, // 200
    KindRow{"kel/Mixer", "mixer", -1}, // 201
    KindRow{"kel/Slew", "level", -1}, // 202
    KindRow{"kel/Quantizer", "note", -1}, // 203
    KindRow{"kel/Clock", "seq", -1}, // 204
    KindRow{"kel/Euclid", "seq", -1}, // 205
    KindRow{"kel/Turing", "random", -1}, // 206
    KindRow{"kel/Delay", "fx", -1}, // 207
    KindRow{"kel/Plate", "fx", -1}, // 208
    KindRow{"kel/Chorus", "fx", -1}, // 209
    KindRow{"kel/Seq", "seq", -1}, // 210
    KindRow{"kel/Atten", "level", -1}, // 211
    KindRow{"kel/Expr", "level", -1}, // 212
    KindRow{"kel/S&H", "level", -1}, // 213
    KindRow{"kel/Logic", "logic", -1}, // 214
    KindRow{"kel/Bernoulli", "random", -1}, // 215
    KindRow{"kel/Ring", "level", -1}, // 216
    KindRow{"kel/Out", "io", -1}, // 217
    KindRow{"kel/Pluck", "osc", -1}, // 218
    KindRow{"kel/Resonator", "filter", -1}, // 219
    KindRow{"kel/Ladder", "filter", -1}, // 220
    KindRow{"kel/Phaser", "fx", -1}, // 221
    KindRow{"kel/Compressor", "level", -1}, // 222
    KindRow{"kel/Scope", "io", -1}, // 223
    KindRow{"kel/Sampler", "osc", -1}, // 224
    KindRow{"kel/Grains", "osc", -1}, // 225
    KindRow{"kel/Vocoder", "filter", -1}, // 226
    KindRow{"kel/Switch", "switch", -1}, // 227
    KindRow{"kel/ShiftReg", "seq", -1}, // 228
    KindRow{"kel/Keys", "io", -1}, // 229
    KindRow{"kel/Controls", "io", -1}, // 230
    KindRow{"kel/In", "io", -1}, // 231
    KindRow{"kel/Arp", "seq", -1}, // 232
    KindRow{"kel/NoteOut", "io", -1}, // 233
    KindRow{"kel/CCOut", "io", -1}, // 234
    KindRow{"faust/Comb", "filter", -1}, // 235
    KindRow{"faust/Notch", "filter", -1}, // 236
};

// The static spec table: one spec per row of kind_table, in that order.
std::span<const Spec* const> built_in_table();

// Position of a kind in kind_table, or -1. Exact byte comparison, no allocation.
int built_in_index(std::string_view kind);

} // namespace rovivev::spec
