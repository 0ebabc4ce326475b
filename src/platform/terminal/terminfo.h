#pragma once
// What the terminal can do, read from its compiled terminfo entry: the number of
// colours and whether it can address the cursor. The entry is read straight from the
// terminfo database files (both the classic format with 16-bit numbers and the one
// with 32-bit numbers), so GX needs no curses headers or library to build.
//
// When no entry is found (no TERM, no database, a name with no entry, an entry that
// cannot be read) GX takes the terminal for what nearly every terminal is today: one
// that addresses the cursor and shows at least eight colours.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace gx {

/// What GX needs to know of a terminal.
struct TerminalCapabilities {
    bool EntryFound = false;      ///< false: the values below are the assumed ones
    int Colors = 8;               ///< max_colors; 0 when the entry names none
    bool AddressesCursor = true;  ///< the entry has cursor_address
};

/// The environment values that say where terminfo entries are.
struct TerminfoEnvironment {
    const char* Terminfo = nullptr;      ///< $TERMINFO, or null
    const char* Home = nullptr;          ///< $HOME, or null
    const char* TerminfoDirs = nullptr;  ///< $TERMINFO_DIRS, or null
};

/// The directories searched, in order: $TERMINFO, ~/.terminfo, each element of
/// $TERMINFO_DIRS (an empty one meaning /usr/share/terminfo), then /etc/terminfo,
/// /lib/terminfo and /usr/share/terminfo.
std::vector<std::string> TerminfoDirectories(const TerminfoEnvironment& environment);

/// Reads the capabilities from the bytes of a compiled entry; false (capabilities
/// untouched) when the bytes are not a well-formed entry.
bool ParseTerminfoEntry(const unsigned char* bytes, std::size_t length, TerminalCapabilities& capabilities);

/// The capabilities of the terminal named name, from the first of directories that
/// has an entry for it (under the name's first letter, or its hexadecimal code); the
/// assumed ones when none has.
TerminalCapabilities LookUpTerminal(std::string_view name, const std::vector<std::string>& directories);

/// LookUpTerminal of $TERM along the directories of the process's environment.
TerminalCapabilities CapabilitiesOfThisTerminal();

}  // namespace gx
