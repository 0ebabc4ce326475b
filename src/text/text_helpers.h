#pragma once
// Small pure functions on texts shared by the command line, the walk, the scan and
// the ignore list: repeats, upper-casing, trimming, numbers, and DOS paths split
// and completed. Each takes its texts by value and returns a new one.

#include <cstdint>
#include <string_view>

#include "base/bounded_string.h"

namespace gx {

/// True for the bytes that end a path's directory part: NUL, ':' and '\'.
bool IsPathDelimiter(unsigned char c);

/// n copies of c.
Text RepeatChar(unsigned char c, std::uint8_t n);
/// s with UpperChar applied to every byte.
Text UpperString(const Text& s);
/// s without leading and trailing bytes of code 0 to 32.
Text TrimBlanks(const Text& s);
/// The shortest decimal text of n, with '-' when negative.
Text NumberText(std::int32_t n);
/// The text after the last path delimiter, at most 64 bytes.
PathText NamePart(const Text& path);
/// The text up to the last path delimiter; a root's backslash stays, a trailing one goes.
Text DirectoryPart(const Text& path);
/// NamePart of a path of the host's own tree (/U), nothing cut.
HostPathText HostNamePart(std::string_view path);
/// DirectoryPart of a path of the host's own tree (/U), nothing cut.
HostPathText HostDirectoryPart(std::string_view path);
/// path with '\' appended, unless it is empty or ends in a path delimiter.
Text AddBackslash(const Text& path);
/// True when name has a '.' with no '\' after it; dotPosition receives its position.
bool HasExtension(const Text& name, std::size_t& dotPosition);
/// The bytes after name's last '.' when HasExtension finds one, in their own case: up to
/// three of them, or every one with whole; empty without one.
std::string_view ExtensionView(std::string_view name, bool whole);
/// Up to three bytes after the last '.', in their own case; empty without one.
Text ExtensionPart(const Text& name);
/// Every byte after the last '.', in their own case; empty without one (the host's own
/// names, /U, whose extensions are not cut to three).
Text WholeExtensionPart(const Text& name);

}  // namespace gx
