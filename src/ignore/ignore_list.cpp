#include "ignore/ignore_list.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "ignore/packed_string_list.h"
#include "base/dos_services.h"
#include "text/match_engine.h"
#include "text/text_helpers.h"

namespace gx {

std::uint8_t IgnoreSlots = DefaultIgnoreSlots;
Text IgnoreFilePath;

namespace {

constexpr unsigned char CarriageReturn = 13;  // ends a line
constexpr unsigned char LineFeed = 10;        // right after CR it belongs to the line end
constexpr unsigned char EndOfText = 26;       // Ctrl-Z: nothing after it is read
constexpr std::uint8_t TextBytesPerSlot = 3;  // an extension is at most three bytes
// The places a list is looked for, in turn: as named, beside the program, then each
// element of PATH (element n is place BesideProgramPlace + n), then the shared data of
// an installed program, share\gx beside the program's directory.
constexpr std::uint32_t AsNamedPlace = 0;
constexpr std::uint32_t BesideProgramPlace = 1;
constexpr std::uint32_t LastPathElement = 65535;  // the most a count of elements names
constexpr std::uint32_t SharedDataPlace = BesideProgramPlace + LastPathElement + 1;
constexpr std::uint32_t PastEveryPlace = SharedDataPlace + 1;
// Where an installed list lies from the program's directory's parent: /usr/bin/gx
// reads /usr/share/gx/GXIGNORE.DAT, as the package installs it.
constexpr std::string_view SharedDataDirectory = "share\\gx\\";

// The file is a few lines long: a small block of its own, apart from the scan's.
constexpr std::uint16_t ReadBlockSize = 512;
unsigned char ListBlock[ReadBlockSize];

PackedStringList IgnoreList;  // the entries, in the order of the file's lines

// The entries a lookup can reach, by number, in a table by the hash of their bytes. The
// lookup scans the list in order and stops at the first entry greater than the
// extension, so an entry is reached only when no entry before it is greater: these are
// the list's running maxima, and the scan finds the extension exactly when one of them
// equals it. The table answers that in about one comparison, where the scan made one
// for nearly every entry (for each file the walk finds). It has twice the room of the
// most entries a list holds, so a probe soon meets an empty place.
constexpr std::size_t MostEntries = 255;
std::array<std::uint8_t, 2 * (MostEntries + 1)> ReachableByHash{};  // 0: an empty place
std::uint8_t LastReachable = 0;                                      // 0: none yet

// The table's place for bytes (FNV-1a), where its probe begins.
std::size_t ExtensionHash(std::string_view bytes) {
    std::uint32_t hash = 2166136261u;  // FNV-1a
    for (const char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    return hash % ReachableByHash.size();
}

// Makes the list empty and gives its memory back.
void ForgetIgnoreList() {
    FreePackedList(IgnoreList);
    ReachableByHash.fill(0);
    LastReachable = 0;
}

// Notes the entry just added when no entry before it is greater.
void NoteIfReachable(std::uint32_t n) {
    if (n > MostEntries) return;
    const std::string_view entry = PackedView(IgnoreList, n);
    if (LastReachable != 0 && PackedView(IgnoreList, LastReachable) > entry) return;
    LastReachable = static_cast<std::uint8_t>(n);
    std::size_t place = ExtensionHash(entry);
    while (ReachableByHash[place] != 0) place = (place + 1) % ReachableByHash.size();
    ReachableByHash[place] = static_cast<std::uint8_t>(n);
}

// How reading one list went: its outcome, unless a DOS error (ReadError) kept it from
// being read through.
struct ListRead {
    IgnoreListOutcome Outcome;
    std::uint16_t ReadError = 0;
};

ListRead ReadFailure(std::uint16_t code) { return {{}, code}; }

// Probes directory + name; a candidate too long for a text would name another file.
bool TryCandidate(const Text& directory, const Text& name, Text& found) {
    if (directory.Length() + name.Length() > Text::MaxLength) return false;
    const Text candidate = directory + name;
    if (!FileExists(candidate)) return false;
    found = candidate;
    return true;
}

// The first place from place on where name exists, into found; place is left just
// past it. PATH's elements are taken one by one, since PATH in DOS form can be longer
// than a text holds; empty ones are passed over.
bool NextCandidate(const Text& name, std::uint32_t& place, Text& found) {
    if (place == AsNamedPlace) {
        ++place;
        if (FileExists(name)) {
            found = name;
            return true;
        }
    }
    if (place == BesideProgramPlace) {
        ++place;
        if (DosVersion().Major >= 3 && TryCandidate(AddBackslash(DirectoryPart(ProgramPath())), name, found))
            return true;
    }
    Text element;
    while (place < SharedDataPlace) {
        if (!SearchPathElement(static_cast<std::uint16_t>(place - BesideProgramPlace), element)) {
            place = SharedDataPlace;
            break;
        }
        ++place;
        if (!element.Empty() && TryCandidate(AddBackslash(element), name, found)) return true;
    }
    if (place == SharedDataPlace) {
        place = PastEveryPlace;
        // A program in a root directory has no directory beside its own.
        const Text directory = DosVersion().Major >= 3 ? DirectoryPart(ProgramPath()) : Text();
        const Text parent = DirectoryPart(directory);
        if (parent.Length() < directory.Length() &&
            TryCandidate(AddBackslash(parent) + Text(SharedDataDirectory), name, found))
            return true;
    }
    return false;
}

// Hands one line of the file to the list, unless it is a comment or empty.
IgnoreListOutcome TakeIgnoreLine(const Text& line) {
    const Text entry = TrimBlanks(line);
    // Lines that are empty after trimming are passed over wherever they stand. As an
    // entry, an empty text would equal the extension of every file that has none, and
    // standing first it would skip all of those files: a stray blank line is not
    // meant to do that.
    if (entry.Empty() || entry.At(1) == '*') return {};
    return AddIgnoreEntry(entry);
}

// Reads the file as CR-ended lines of which the first 255 bytes count, up to its end
// or its first Ctrl-Z; stops at a read error or an entry that cannot be stored.
ListRead ReadIgnoreLines(FileHandle handle) {
    DosFiles& host = ActiveDosFiles();
    Text line;                  // appending beyond 255 bytes drops the rest of the line
    bool afterLineEnd = false;  // the byte before was CR
    bool ended = false;
    while (!ended) {
        std::uint16_t delivered = 0;
        const std::uint16_t status = host.ReadBlock(handle, ListBlock, ReadBlockSize, delivered);
        if (status != 0) return ReadFailure(status);
        if (delivered == 0) break;
        for (std::uint16_t i = 0; i < delivered && !ended; ++i) {
            const unsigned char c = ListBlock[i];
            const bool lineFeedOfLineEnd = afterLineEnd && c == LineFeed;
            afterLineEnd = false;
            if (c == EndOfText) {
                ended = true;
            } else if (c == CarriageReturn) {
                const IgnoreListOutcome taken = TakeIgnoreLine(line);
                if (taken.Result != IgnoreListResult::Done) return {taken};
                line.Clear();
                afterLineEnd = true;
            } else if (!lineFeedOfLineEnd) {
                line.Append(c);
            }
        }
    }
    return {TakeIgnoreLine(line)};  // the last line, with no CR after it
}

// Creates the list and reads the open file into it.
ListRead FillIgnoreList(FileHandle handle) {
    if (!CreatePackedList(IgnoreList, IgnoreSlots, IgnoreSlots * TextBytesPerSlot))
        return {{IgnoreListResult::ListNotCreated, IgnoreList.Status, {}}};
    return ReadIgnoreLines(handle);
}

// Opens the list named path and reads it into the list.
ListRead ReadIgnoreFile(const Text& path) {
    DosFiles& host = ActiveDosFiles();
    FileHandle handle = InvalidFileHandle;
    const std::uint16_t opened = host.OpenFileRead(path, handle);
    if (opened != 0) return ReadFailure(opened);
    const ListRead filled = FillIgnoreList(handle);
    // Closed after a failure too, and that failure is the one reported.
    const std::uint16_t closed = host.CloseFile(handle);
    if (filled.ReadError == 0 && filled.Outcome.Result == IgnoreListResult::Done && closed != 0)
        return ReadFailure(closed);
    return filled;
}

}  // namespace

IgnoreListOutcome LoadIgnoreList() {
    const Text name(IgnoreFileName);
    std::vector<Text> passedOver;
    std::uint32_t place = AsNamedPlace;
    while (true) {
        IgnoreSlots = DefaultIgnoreSlots;
        ForgetIgnoreList();  // a list read in part is dropped whole
        if (!NextCandidate(name, place, IgnoreFilePath)) break;
        ListRead read = ReadIgnoreFile(IgnoreFilePath);
        if (read.ReadError == 0) {
            // Stored or not, this is the list: one too large is not passed over.
            read.Outcome.PassedOver = std::move(passedOver);
            return read.Outcome;
        }
        // Whoever can write a shared directory on PATH must not be able to stop GX with
        // a list no one can read: it counts as missing, and the user is told.
        passedOver.push_back(IgnoreFilePath);
    }
    IgnoreFilePath = name;
    IgnoreSlots = 0;
    return {IgnoreListResult::Missing, 0, std::move(passedOver)};
}

IgnoreListOutcome AddIgnoreEntry(const Text& text) {
    if (AddPackedText(IgnoreList, text) == 0) return {IgnoreListResult::EntryNotStored, IgnoreList.Status, {}};
    NoteIfReachable(IgnoreList.Count);
    return {};
}

Text IgnoreEntry(std::uint8_t n) { return PackedText(IgnoreList, n); }

bool FindOnPath(const Text& name, Text& found) {
    if (name.Empty()) return false;
    std::uint32_t place = AsNamedPlace;
    if (NextCandidate(name, place, found)) return true;
    found = name;
    return false;
}

bool IsIgnoredExtension(std::string_view extension) {
    // Upper-cased in a buffer of its own: asked for every file the walk finds.
    std::array<char, 64> upper{};
    const std::string_view cut = extension.substr(0, upper.size());
    std::ranges::transform(cut, upper.begin(),
                           [](char c) { return static_cast<char>(UpperChar(static_cast<unsigned char>(c))); });
    // No entry is passed over for its place. Stopping at entry 59 would hide later entries
    // of a long sorted file, and reading the missing entries up to 59 as empty texts
    // would skip every file without an extension whenever the file holds no entry.
    // Compared where the list holds them: a copy of every entry cost more than the
    // comparison, for every file.
    const std::string_view wantedBytes(upper.data(), cut.size());
    for (std::size_t place = ExtensionHash(wantedBytes); ReachableByHash[place] != 0;
         place = (place + 1) % ReachableByHash.size())
        if (PackedView(IgnoreList, ReachableByHash[place]) == wantedBytes) return true;
    return false;
}

}  // namespace gx
