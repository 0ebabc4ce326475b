#pragma once
// The walk: every file of a directory that fits the mask goes to the run's sink (see
// file_sink.h), then, with /S, every subdirectory the same way, depth first.

#include <cstdint>
#include <deque>
#include <string_view>

#include "base/bounded_string.h"
#include "base/dos_services.h"
#include "driver/file_sink.h"

namespace gx {

/// A walk as steps, one entry at a time, so that it can stop after any entry and go on
/// later: each directory of the descent keeps its search record and its place in a
/// level of its own. It calls the DOS services as a walk that calls itself for each
/// subdirectory would, in the same order, and hands the sink the same files.
class TreeWalk {
public:
    /// A walk for the files that fit fileMask; with subdirectories, depth first.
    TreeWalk(std::string_view fileMask, bool subdirectories);
    ~TreeWalk();
    TreeWalk(const TreeWalk&) = delete;
    TreeWalk& operator=(const TreeWalk&) = delete;

    /// Begins at directory, with DOS names (cut to 64).
    void BeginDos(const Text& directory, FileSink& sink);
    /// Begins at directory of the host's own tree (/U), written in full and ended by a
    /// delimiter; nothing is cut.
    void BeginHost(const HostPathText& directory, FileSink& sink);
    /// Walks the next entry, handing what it finds to sink; false once the walk is over.
    bool Step(FileSink& sink);
    /// Walks to the end.
    void Run(FileSink& sink) {
        while (Step(sink)) {}
    }

private:
    // One directory of the descent.
    struct Level {
        SearchRecord Record;
        Text Base;                 // DOS names: the directory, ended by a backslash
        Text FullBase;             // DOS names: the same in full, as names are shown
        std::size_t PathEnd = 0;   // host names: where the directory's path ends in Path
        std::uint16_t Result = 0;  // of the last search call
        bool Said = false;         // its listing failed, and the sink was told
        bool InSubdirectories = false;
        bool Descended = false;    // one of its subdirectories is being walked
    };

    void EnterDos(const Text& directory, FileSink& sink);
    void EnterHost(FileSink& sink);
    void StepFiles(Level& level, FileSink& sink);
    void OfferFileEntry(const Level& level, FileSink& sink);
    void StepSubdirectories(Level& level, FileSink& sink);
    static bool EscPressed();

    Text DosMask;
    HostPathText HostMask;
    bool Subdirectories = false;
    bool HostNames = false;
    // Host names: the path of the directory being walked, then of each of its entries in
    // turn, which each level extends on the way down and cuts back on the way up.
    HostPathText Path;
    std::deque<Level> Levels;  // the descent: a deque keeps each level in its place
};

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
