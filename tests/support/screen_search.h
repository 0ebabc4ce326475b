#pragma once
// The search on this thread alone, shown on the screen, as the main sequence runs it
// without reader threads: one file's step of the walk, or a whole walk. Each call makes
// its presenter and sink afresh, from the run's settings as they stand.

#include "base/bounded_string.h"
#include "driver/directory_walk.h"
#include "driver/file_scan.h"
#include "driver/screen_presenter.h"
#include "driver/search_state.h"

namespace gx::testing {

/// Runs walk with the sink the settings ask for: the names listed without a match
/// string, every file scanned here with one.
template <typename Walk>
auto SearchOnScreen(Walk walk) {
    ScreenPresenter screen;
    if (SearchSettings.MatchString.Empty()) {
        ListNames names(screen);
        return walk(static_cast<FileSink&>(names));
    }
    const ScanSetup setup = MakeScanSetup();
    ScanHere here(setup, screen);
    return walk(static_cast<FileSink&>(here));
}

/// The walk's step for the file name (cut to 64): searched, or listed.
inline void ScanFile(const Text& name) {
    SearchOnScreen([&name](FileSink& sink) { OfferDosFile(name, sink); });
}
/// The same for a file of the host's own tree (/U), not cut.
inline void ScanHostFile(std::string_view name) {
    SearchOnScreen([name](FileSink& sink) { OfferHostFile(name, sink); });
}
/// The walk of directory (cut to 64).
inline void WalkDirectory(const Text& directory) {
    SearchOnScreen([&directory](FileSink& sink) { gx::WalkDirectory(directory, sink); });
}
/// The walk of the host's own tree from directory (/U); 0, or the DOS error code of why
/// the current directory it starts from cannot be had.
inline std::uint16_t WalkHostTree(const HostPathText& directory) {
    return SearchOnScreen([&directory](FileSink& sink) { return gx::WalkHostTree(directory, sink); });
}

/// The walk of the host's tree for one mask as the main sequence walks it (/U); 0, or
/// the DOS error code as WalkHostTree gives it.
inline std::uint16_t WalkHostMask(std::string_view mask) {
    return SearchOnScreen([mask](FileSink& sink) { return gx::WalkHostMask(mask, sink); });
}
/// The run's standard input, searched or listed as a file (/U).
inline void SearchStandardInput() {
    SearchOnScreen([](FileSink& sink) { OfferStandardInput(sink); });
}

}  // namespace gx::testing
