// The walk over directories. Each visit keeps its own search record and its own copy
// of the directory text, so every level of the descent keeps its place in its own
// directory. The walk writes nothing and waits for nothing itself: it hands every file
// to the run's sink, which searches or lists it, tells it of every directory that could
// not be listed (once, though it is searched twice with /S), and stops once Esc was
// pressed.
#include "driver/directory_walk.h"

#include <algorithm>

#include "driver/file_scan.h"
#include "driver/search_state.h"
#include "base/dos_services.h"
#include "text/match_engine.h"
#include "text/text_helpers.h"

namespace gx {

namespace {

constexpr std::size_t PathLimit = 64;  // DOS paths hold at most 64 characters
constexpr std::string_view DriveLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
// The walk uses only an entry's name and whether it is a directory or a label.
constexpr std::uint8_t WalkAttributes = AttrAll | SearchNamesAndKinds;

Text Left(const Text& s, std::size_t n) {
    Text result(s);
    result.Cut(n);
    return result;
}

// True for a directory entry that names a file: neither a directory nor a label.
bool IsFileEntry(const SearchRecord& record) {
    return (record.Attribute & (AttrDirectory | AttrVolumeLabel)) == 0;
}

// True when a directory search ended for another reason than that no (further) entry
// fits: the directory could not be listed.
bool ListingFailed(std::uint16_t result) { return result != 0 && result != DosNoMoreFiles; }

// True for a subdirectory worth visiting: not "." or ".." (nor any name so begun).
bool IsSubdirectoryEntry(const SearchRecord& record) {
    return (record.Attribute & AttrDirectory) != 0 && !record.Name.Empty() &&
           record.Name.At(1) != '.';
}

// Appends part to path when all of it fits; false (path unchanged) when not.
bool AppendAll(HostPathText& path, std::string_view part) {
    if (path.Length() + part.size() > HostPathText::MaxLength) return false;
    path.Append(part);
    return true;
}

// /U: visits the directory path names, which ends in a backslash: its files that fit
// fileMask, then with /S its subdirectories. path is the walk's one buffer, which each
// level extends on the way down and cuts back on the way up, so that a deep tree costs
// a level no more than its search record. Nothing is cut: an entry whose path the
// buffer cannot hold is longer than the host can open, and is passed over.
void WalkHostDirectory(HostPathText& path, std::string_view fileMask, FileSink& sink) {
    if (LastKey == EscKey) return;
    const std::size_t base = path.Length();
    SearchRecord record;
    std::uint16_t result = DosPathNotFound;
    if (AppendAll(path, fileMask)) {
        result = FindFirstLong(path.View(), WalkAttributes, record);
        path.Cut(base);
        if (ListingFailed(result)) sink.DirectoryNotRead(path.View(), result);
    }
    const bool said = ListingFailed(result);
    path.Cut(base);
    while (result == 0) {
        if (IsFileEntry(record) && AppendAll(path, record.Name.View())) OfferHostFile(path.View(), sink);
        path.Cut(base);
        if (LastKey == EscKey) return;
        result = FindNext(record);
    }
    sink.DirectoryDone();
    if (!SearchSettings.Subdirectories) return;

    const bool fits = AppendAll(path, "*.*");
    result = fits ? FindFirstLong(path.View(), WalkAttributes, record) : DosPathNotFound;
    path.Cut(base);
    if (fits && !said && ListingFailed(result)) sink.DirectoryNotRead(path.View(), result);
    while (result == 0) {
        if (IsSubdirectoryEntry(record) && AppendAll(path, record.Name.View()) && AppendAll(path, "\\")) {
            WalkHostDirectory(path, fileMask, sink);
            SetSearchRecord(record);
        }
        path.Cut(base);
        result = FindNext(record);
    }
}

// The full path of the entry name of the directory base, whose full path is fullBase.
// It is fullBase followed by the name, which asks for the current directory once per
// directory rather than once per name; a name holding ':' or '\\' could change how the
// whole path reads, so it is resolved whole.
Text FullPathNameIn(const Text& base, const Text& fullBase, const Text& name) {
    const auto changesPath = [](char c) { return c == ':' || c == '\\'; };
    if (std::ranges::any_of(name.View(), changesPath)) return FullPathName(base + name);
    return fullBase + name;
}

}  // namespace

namespace {

// A drive's current directory into directory, or its root when it has none; 0, or the
// DOS error code when the current drive's own cannot be had (directory is then that
// drive's root, which is not where a path relative to it is). Another drive has none:
// a path on it is completed from its root, as DOS completes it.
std::uint16_t CurrentDirectoryOrRoot(std::uint8_t drive, Text& directory) {
    const std::uint16_t status = CurrentDirectoryStatus(drive, directory);
    if (status == 0) return 0;
    directory.Clear();
    const std::uint8_t named = drive == 0 ? CurrentDrive() : drive;
    directory.Append(static_cast<unsigned char>('A' + named - 1));
    directory.Append(":\\");
    return named == CurrentDrive() ? status : 0;
}

// result = path completed with drive and current directory. With dosCuts the drive's
// directory is cut to 64 and the rest of a drive-relative path to 100, as DOS cuts
// them; the host's own paths (/U) keep them whole, and false says that the whole
// path is longer than the host can name (result then holds no path to use).
// currentError is 0, or the DOS error code when path starts from the current drive's
// current directory and that cannot be had.
bool CompletedPath(std::string_view path, bool dosCuts, HostPathText& result, std::uint16_t& currentError) {
    result.Clear();
    currentError = 0;
    Text directory;
    const std::size_t colon = path.find(':');
    if (colon != std::string_view::npos) {
        if (colon + 1 < path.size() && path[colon + 1] == '\\') return AppendAll(result, path);
        const std::size_t letter = DriveLetters.find(static_cast<char>(UpperChar(static_cast<unsigned char>(path[0]))));
        const std::uint8_t drive =
            letter == std::string_view::npos ? 0 : static_cast<std::uint8_t>(letter + 1);
        currentError = CurrentDirectoryOrRoot(drive, directory);
        if (dosCuts) directory.Cut(64);
        std::string_view rest = path.substr(colon + 1);
        if (dosCuts) rest = rest.substr(0, 100);
        result.Assign(AddBackslash(directory).View());
        return AppendAll(result, rest);
    }
    const std::uint16_t status = CurrentDirectoryOrRoot(0, directory);
    if (!path.empty() && path[0] == '\\') {
        result.Assign(Left(directory, 2).View());  // only the drive's letter is asked for
    } else {
        currentError = status;
        result.Assign(AddBackslash(directory).View());
    }
    return AppendAll(result, path);
}

}  // namespace

Text FullPathName(const Text& path) {
    HostPathText full;
    std::uint16_t currentError = 0;  // a name to show: the root stands in
    CompletedPath(path.View(), true, full, currentError);  // two texts at most: it always fits
    return Text(full.View());
}

HostPathText FullHostPathName(const Text& path) {
    HostPathText full;
    std::uint16_t currentError = 0;  // a name to show: the root stands in
    CompletedPath(path.View(), false, full, currentError);  // two texts at most: it always fits
    return full;
}

std::uint16_t StartDirectoryError(const HostPathText& directory) {
    HostPathText full;
    std::uint16_t currentError = 0;
    CompletedPath(directory.View(), false, full, currentError);
    return currentError;
}

namespace {

// WalkHostTree's walk, with the files that fit fileMask.
std::uint16_t WalkHostTreeFor(std::string_view directory, std::string_view fileMask, FileSink& sink) {
    // The start in full: every name the walk shows begins with it, as without /U. Cut,
    // it would be another directory, walked in its place.
    HostPathText path;
    std::uint16_t currentError = 0;
    const bool whole = CompletedPath(directory, false, path, currentError);
    if (currentError != 0) return currentError;
    if (!whole) return 0;
    if (!path.Empty() && !IsPathDelimiter(path.At(path.Length())) && !AppendAll(path, "\\")) return 0;
    WalkHostDirectory(path, fileMask, sink);
    return 0;
}

// True when the name part of a mask holds a DOS wildcard.
bool HasWildcard(std::string_view name) { return name.find_first_of("*?") != std::string_view::npos; }

}  // namespace

std::uint16_t WalkHostTree(const HostPathText& directory, FileSink& sink) {
    return WalkHostTreeFor(directory.View(), SearchSettings.FileMask.View(), sink);
}

std::uint16_t WalkHostMask(std::string_view mask, FileSink& sink) {
    // A mask that ends in a delimiter, or names a directory and no wildcard, means
    // every file of that directory.
    const HostPathText name = HostNamePart(mask);
    if (name.Empty()) return WalkHostTreeFor(mask, "*.*", sink);
    if (!HasWildcard(name.View()) && DirectoryExists(mask)) return WalkHostTreeFor(mask, "*.*", sink);
    return WalkHostTreeFor(HostDirectoryPart(mask).View(), name.View(), sink);
}

void WalkDirectory(const Text& directoryIn, FileSink& sink) {
    const PathText directory(directoryIn);  // cut to 64 on entry
    if (LastKey == EscKey) return;

    const Text base = AddBackslash(Text(directory));
    const Text fullBase = FullPathName(base);
    SearchRecord record;
    std::uint16_t result = FindFirst(base + SearchSettings.FileMask, WalkAttributes, record);
    const bool said = ListingFailed(result);
    if (said) sink.DirectoryNotRead(fullBase.View(), result);
    while (result == 0) {
        if (IsFileEntry(record)) {
            // A name over 64 characters is passed over, as a subdirectory's path is.
            // Cut to 64 it could name another file of this directory, which would be
            // searched and counted twice, or list a name that is not there.
            const Text name = FullPathNameIn(base, fullBase, record.Name);
            if (name.Length() <= PathLimit) OfferDosFile(name, sink);
        }
        if (LastKey == EscKey) return;
        result = FindNext(record);
    }
    sink.DirectoryDone();
    if (!SearchSettings.Subdirectories) return;

    result = FindFirst(base + "*.*", WalkAttributes, record);
    if (!said && ListingFailed(result)) sink.DirectoryNotRead(fullBase.View(), result);
    while (result == 0) {
        if (IsSubdirectoryEntry(record)) {
            const Text subdirectory = base + record.Name;
            // A path over 64 characters is passed over. Cut to 64 it could name this
            // very directory again (a 63- or 64-character parent), which would recurse
            // without end, or another directory whose files would be searched twice.
            if (subdirectory.Length() <= PathLimit) {
                WalkDirectory(subdirectory, sink);
                SetSearchRecord(record);
            }
        }
        result = FindNext(record);
    }
}

}  // namespace gx
