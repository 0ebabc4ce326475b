#pragma once
// The walk: every file of a directory that fits the mask goes to the run's sink (see
// file_sink.h), then, with /S, every subdirectory the same way, depth first.

#include "base/bounded_string.h"
#include "driver/file_sink.h"

namespace gx {

/// path completed with drive and current directory, asked of the DOS services.
Text FullPathName(const Text& path);
/// Visits the directory of the host's own tree (/U) the same way, nothing cut: every
/// path the host can name is walked and searched; a start completed beyond what the
/// host can name has nothing to walk.
void WalkHostTree(const HostPathText& directory, FileSink& sink);
/// Visits directory (cut to 64): its files, then with /S its subdirectories.
void WalkDirectory(const Text& directory, FileSink& sink);

}  // namespace gx
