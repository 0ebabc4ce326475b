#pragma once
// The ignore list: the extensions whose files are not searched, read once at
// start-up from GXIGNORE.DAT found as named, beside the program or along PATH.
// Loading says what went wrong and writes nothing: the driver tells the user, and ends
// the program when the list cannot be stored.

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/bounded_string.h"

namespace gx {

/// The name of the ignore-list file.
inline constexpr std::string_view IgnoreFileName = "GXIGNORE.DAT";
/// The entries the list is created for (with three bytes of text each).
inline constexpr std::uint8_t DefaultIgnoreSlots = 59;
/// The exit code when the list cannot be stored.
inline constexpr int IgnoreStoreExitCode = 3;

/// How loading the list, or adding an entry to it, went.
enum class IgnoreListResult : std::uint8_t {
    Done,            ///< loaded (or the entry stored)
    Missing,         ///< no readable list found: nothing is skipped, and the user is to be told
    ListNotCreated,  ///< no room for the list: Code is the store's status; exit code 3
    EntryNotStored,  ///< no room for an entry: Code is the store's status; exit code 3
};

/// What LoadIgnoreList and AddIgnoreEntry report.
struct IgnoreListOutcome {
    IgnoreListResult Result = IgnoreListResult::Done;
    std::uint16_t Code = 0;  ///< the store's status
    /// The lists found that could not be opened or read through, in the order they were
    /// tried, each passed over as if missing: the user is to be told of each.
    std::vector<Text> PassedOver;
};

/// The entries the list is created for; 0 when the file was not found.
extern std::uint8_t IgnoreSlots;
/// The name under which GXIGNORE.DAT was found and read (the name itself when none was).
extern Text IgnoreFilePath;

/// Finds and loads GXIGNORE.DAT where FindOnPath looks: the first found that can be
/// read through, a list that cannot be opened, read or closed being passed over whole
/// for the next place. Each
/// call starts from an empty list; when no list can be read, IgnoreSlots is 0. Loading
/// stops at a list that cannot be stored, with the file closed again.
[[nodiscard]] IgnoreListOutcome LoadIgnoreList();
/// Adds one entry; EntryNotStored when the store has no room for it.
[[nodiscard]] IgnoreListOutcome AddIgnoreEntry(const Text& text);
/// Entry n (from 1); empty when there is none.
Text IgnoreEntry(std::uint8_t n);
/// Looks for name as named, in the program's directory, along PATH, then in share\gx
/// beside the program's directory; found receives the first that exists (or name
/// itself when none does).
bool FindOnPath(const Text& name, Text& found);
/// True when files with this extension (cut to 64, compared upper-cased) are skipped.
bool IsIgnoredExtension(std::string_view extension);

}  // namespace gx
