#pragma once
// The walk: every file of a directory that fits the mask goes to the run's sink (see
// file_sink.h), then, with /S, every subdirectory the same way, depth first.

#include <cstdint>

#include "base/bounded_string.h"
#include "driver/file_sink.h"

namespace gx {

/// path completed with drive and current directory, asked of the DOS services.
Text FullPathName(const Text& path);
/// path completed the same way with nothing cut, as the host's own paths are.
HostPathText FullHostPathName(const Text& path);
/// 0 when a walk can start from directory: it does not need the current drive's current
/// directory, or that can be had; otherwise the DOS error code of why it cannot.
std::uint16_t StartDirectoryError(const HostPathText& directory);
/// Visits the directory of the host's own tree (/U) the same way, nothing cut: every
/// path the host can name is walked and searched; a start completed beyond what the
/// host can name has nothing to walk. 0, or (nothing walked) the DOS error code of why
/// the current directory it starts from cannot be had.
std::uint16_t WalkHostTree(const HostPathText& directory, FileSink& sink);
/// Walks the host's tree (/U) for mask as typed, its parts separated by backslashes: the
/// files of its directory part that fit its name part, or every file of the directory
/// it names when it ends in a delimiter or names a directory and holds no wildcard. 0,
/// or the DOS error code as WalkHostTree gives it.
std::uint16_t WalkHostMask(std::string_view mask, FileSink& sink);
/// Visits directory (cut to 64): its files, then with /S its subdirectories.
void WalkDirectory(const Text& directory, FileSink& sink);

}  // namespace gx
