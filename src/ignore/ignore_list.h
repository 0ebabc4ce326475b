#pragma once
// The ignore list: the extensions whose files are not searched, read once at
// start-up from GXIGNORE.DAT found as named, beside the program or along PATH.

#include <cstdint>
#include <string_view>

#include "base/bounded_string.h"

namespace gx {

/// The name of the ignore-list file.
inline constexpr std::string_view IgnoreFileName = "GXIGNORE.DAT";
/// The entries the list is created for (with three bytes of text each).
inline constexpr std::uint8_t DefaultIgnoreSlots = 59;
/// The exit code when the list cannot be stored.
inline constexpr int IgnoreStoreExitCode = 3;

/// The entries the list is created for; 0 when the file was not found.
extern std::uint8_t IgnoreSlots;
/// The name under which GXIGNORE.DAT was found.
extern Text IgnoreFilePath;

/// Finds and loads GXIGNORE.DAT; ends the program with 3 when it cannot be stored.
/// Each call starts from an empty list.
void LoadIgnoreList();
/// Adds one entry; ends the program with 3 when it cannot be stored.
void AddIgnoreEntry(const Text& text);
/// Entry n (from 1); empty when there is none.
Text IgnoreEntry(std::uint8_t n);
/// Looks for name as named, in the program's directory, then along PATH; found
/// receives the first that exists (or name itself when none does).
bool FindOnPath(const Text& name, Text& found);
/// True when files with this extension (cut to 64, compared upper-cased) are skipped.
bool IsIgnoredExtension(const Text& extension);

}  // namespace gx
