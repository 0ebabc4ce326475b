#pragma once
// What a search shows, and where: one presenter is chosen in the main sequence, the
// screen (the list window, its progress text and pauses) or batch mode's plain report,
// and everything the search shows goes through it. The scan and the walk never ask
// which one it is. Called on the screen's thread alone.

#include <cstdint>
#include <string_view>

#include "base/bounded_string.h"
#include "base/shown_text.h"
#include "driver/file_sink.h"

namespace gx {

class Presenter {
public:
    /// The file was opened for its scan: its progress text begins.
    virtual void BeginFile(const FoundFile& file) = 0;
    /// count lines of the file were passed after line number before.
    virtual void PassLines(std::int32_t before, std::uint32_t count) = 0;
    /// A match of the file on lineNumber: shown is what its list row shows, mark the
    /// bytes of it that matched, reported the line's bytes as the report writes them.
    /// False when Esc at a pause stops the search.
    virtual bool Match(const FoundFile& file, std::int32_t lineNumber, const Text& shown, ShownMark mark,
                       std::string_view reported) = 0;
    /// /R: the line lineNumber of the file was not searched (the pattern needed too much
    /// work on it); the search goes on.
    virtual void NotSearched(const FoundFile& file, std::int32_t lineNumber) = 0;
    /// The file could not be opened or read through: code is the host's DOS error code.
    /// Counted in the totals already; the search goes on.
    virtual void FileNotRead(const FoundFile& file, std::uint16_t code) = 0;
    /// The directory (its DOS name, ended by a backslash) could not be listed: code is
    /// the host's DOS error code. Counted in the totals already; the search goes on.
    virtual void DirectoryNotRead(std::string_view directory, std::uint16_t code) = 0;
    /// The scan of the file begun last has ended; its progress text stays.
    virtual void EndFile() = 0;
    /// A file's name alone, listed when there is no match string.
    virtual void ListName(const FoundFile& file) = 0;
    /// The totals of the run, after its walk.
    virtual void ShowSummary() = 0;
    /// The last wait for a key before the program ends, where someone can press one.
    virtual void FinalPause() = 0;

protected:
    ~Presenter() = default;
};

}  // namespace gx
