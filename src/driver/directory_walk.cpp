// The walk over directories. Each visit keeps its own search record and its own copy
// of the directory text, so every level of the descent keeps its place in its own
// directory. The walk writes nothing itself; all output comes from the file scan.
#include "driver/directory_walk.h"

#include "driver/file_scan.h"
#include "driver/search_state.h"
#include "platform/dos_services.h"
#include "text/text_helpers.h"

namespace gx {

namespace {

constexpr std::size_t PathLimit = 64;  // DOS paths hold at most 64 characters

// True for a directory entry that names a file: neither a directory nor a label.
bool IsFileEntry(const SearchRecord& record) {
    return (record.Attribute & (AttrDirectory | AttrVolumeLabel)) == 0;
}

// True for a subdirectory worth visiting: not "." or ".." (nor any name so begun).
bool IsSubdirectoryEntry(const SearchRecord& record) {
    return (record.Attribute & AttrDirectory) != 0 && !record.Name.Empty() &&
           record.Name.At(1) != '.';
}

}  // namespace

void WalkDirectory(const Text& directoryIn) {
    const PathText directory(directoryIn);  // cut to 64 on entry
    if (LastKey == EscKey) return;

    const Text base = AddBackslash(Text(directory));
    SearchRecord record;
    std::uint16_t result = FindFirst(base + SearchSettings.FileMask, AttrAll, record);
    while (result == 0) {
        if (IsFileEntry(record)) {
            // A name over 64 characters is passed over, as a subdirectory's path is.
            // Cut to 64 it could name another file of this directory, which would be
            // searched and counted twice, or list a name that is not there.
            const Text name = FullPathName(base + record.Name);
            if (name.Length() <= PathLimit) ScanFile(name);
        }
        if (LastKey == EscKey) return;
        result = FindNext(record);
    }
    if (!SearchSettings.Subdirectories) return;

    result = FindFirst(base + "*.*", AttrAll, record);
    while (result == 0) {
        if (IsSubdirectoryEntry(record)) {
            const Text subdirectory = base + record.Name;
            // A path over 64 characters is passed over. Cut to 64 it could name this
            // very directory again (a 63- or 64-character parent), which would recurse
            // without end, or another directory whose files would be searched twice.
            if (subdirectory.Length() <= PathLimit) {
                WalkDirectory(subdirectory);
                SetSearchRecord(record);
            }
        }
        result = FindNext(record);
    }
}

}  // namespace gx
