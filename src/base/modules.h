#pragma once

// Modules of ours that are opened when first needed rather than linked, so that the libraries
// they bring stay out of every start of the program.

#include <filesystem>

#include "base/result.h"

namespace qv {

// The file of the running program, whatever folder it was started from.
Result<std::filesystem::path> running_executable();

// Opens a module and gives the address of its entry function, which the caller casts to the
// entry's type. The module is never closed: what it hands out may live as long as the process.
// The error is the loader's own text, for a log rather than the user.
Result<void*> open_module_entry(const std::filesystem::path& file, const char* entry);

}  // namespace qv
