/*
 * Declares the functions that turn patch records into JSON and back, working on a reader or writer
 * that the caller owns and passes from call to call. The list forms handle a whole array, and the
 * single forms handle one record at the current position. Readers return new values and leave any
 * existing patch untouched.
 */
#pragma once

// JSON forms of the records inside a patch text. Readers throw json::Error;
// writers follow the writer's layout.

#include "rovivev/json/reader.hpp"
#include "rovivev/json/writer.hpp"
#include "rovivev/patch/records.hpp"

#include <vector>

namespace rovivev::patch::io {

std::vector<ModuleInst> read_modules(json::Reader& in);
std::vector<CableSpec> read_cables(json::Reader& in);
std::vector<MorphSpec> read_morphs(json::Reader& in);
std::vector<Variation> read_variations(json::Reader& in);
std::vector<KnobAssign> read_knobs(json::Reader& in);
std::vector<CtrlAssign> read_controllers(json::Reader& in);
std::vector<ParamLabel> read_labels(json::Reader& in);

// Each consumes exactly one record, which lets the list readers call it once per array element.
ModuleInst read_module(json::Reader& in);
CableSpec read_cable(json::Reader& in);
ParamRef read_ref(json::Reader& in);
PatchSettings read_settings(json::Reader& in);

// Each writes an array of objects.
void write_modules(json::Writer& out, const std::vector<ModuleInst>& modules);
void write_cables(json::Writer& out, const std::vector<CableSpec>& cables);
void write_morphs(json::Writer& out, const std::vector<MorphSpec>& morphs);
void write_variations(json::Writer& out, const std::vector<Variation>& variations);
void write_knobs(json::Writer& out, const std::vector<KnobAssign>& knobs);
void write_controllers(json::Writer& out, const std::vector<CtrlAssign>& controllers);
void write_labels(json::Writer& out, const std::vector<ParamLabel>& labels);

// A single record goes out as one value, so inside an object the caller must write the key first.
void write_module(json::Writer& out, const ModuleInst& m);
void write_cable(json::Writer& out, const CableSpec& c);
void write_ref(json::Writer& out, const ParamRef& r);
void write_settings(json::Writer& out, const PatchSettings& s);

} // namespace rovivev::patch::io
