#pragma once

// Module library files: checked, copied and opened. A library is never opened
// where it lies: its bytes go to a private per-user copy folder in the
// system's temporary folder, named by the module's name and a hash of the
// bytes, and the copy is opened. Code is opened only after its signature has
// been checked (or developer mode has let it through unsigned).
//
// The copy folder is "kelvane-modules-u<uid>", mode 0700; a use note
// ("<copy>.used") records when a copy was last opened. The first opening in a
// process starts one sweep ("kelvane-sweep") that removes copies unused for 30
// days, leftovers, and the folders of processes that are gone.

#include "native_host/native.hpp"

#include "ruvazidiv/verify.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace native_host {

// A kind from a module library file, or why it makes none.
Outcome<std::shared_ptr<Native>> load(const std::filesystem::path& path,
                                      std::span<const ruvazidiv::TrustedKey> keys, bool developer);

// Copies the library bytes into the copy folder (or reuses an equal copy),
// opens the copy and binds its entry points. `stem` names the copy.
Outcome<std::shared_ptr<const Library>> open(Bytes bytes, std::string_view stem);

// Seconds since the file's last modification (links followed); none when it
// can't be read or lies in the future.
std::optional<std::int64_t> age(const std::filesystem::path& path);

// The path with ".used" appended.
std::filesystem::path used_note(const std::filesystem::path& path);

// The system's temporary folder: TMPDIR, else /tmp.
std::filesystem::path temp_folder();
// This user's copy folder below `temp`.
std::filesystem::path copy_folder(const std::filesystem::path& temp);

// The copy's name stem: the first 48 characters, each kept when it is an
// ASCII letter, digit, space, "-" or "_", else made one "_".
std::string copy_stem(std::string_view name);
// 64-bit FNV-1a of the bytes.
std::uint64_t fnv1a(Bytes bytes);
// 16 lower-case hexadecimal digits.
std::string hex16(std::uint64_t value);

// One sweep pass over the temporary folder `temp` (and this user's copy
// folder in it), stopping early once `stop` is set.
void sweep(const std::filesystem::path& temp, const std::atomic<bool>& stop);

// Asks the process's sweep thread, if one runs, to stop at its next step.
void stop_sweep();

} // namespace native_host
