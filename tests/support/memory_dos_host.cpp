/*
 * Serves DOS file, search, environment and drive calls from the entries in Files, without touching
 * a disk. Names go through FullPath before they are compared, so relative, drive-relative and full
 * spellings of one path meet in Find and Search. Opens, reads and closes, whether asked of the
 * host or of a thread reader, end in Open, Read and Close, which take the lock, record the request
 * and apply the failures and short reads that were set. Searches keep their state in listings_,
 * reached through the slot number held in the caller's record, and take no lock.
 */
#include "support/memory_dos_host.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "base/dos_mask.h"

namespace gx::testing {

namespace {

// Places in opens_ are not reused, so the third successful open gets handle 7 even when the first
// two files are closed.
constexpr FileHandle FirstHandle = 5;  // handles are FirstHandle + the place in Opens()

std::string Upper(std::string_view s) {
    std::string upper(s);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

// A is 1, so 'c' and 'C' both give 3.
std::uint8_t DriveNumber(char letter) {
    return static_cast<std::uint8_t>(std::toupper(static_cast<unsigned char>(letter)) - 'A' + 1);
}

std::string Joined(const std::string& directory, std::string_view rest) {
    if (!directory.empty() && directory.back() == '\\') return directory + std::string(rest);
    return directory + "\\" + std::string(rest);
}

// The parent of a full path (C: for an entry of the root) and the entry's name.
std::pair<std::string, std::string> Split(const std::string& fullPath) {
    // FullPath puts in at least one backslash, so one is found here. C:\A.TXT splits into C: and
    // A.TXT.
    const std::size_t slash = fullPath.rfind('\\');
    return {fullPath.substr(0, slash), fullPath.substr(slash + 1)};
}

}  // namespace

void MemoryDosHost::AddFile(std::string path, std::string contents, std::uint8_t attribute) {
    Files.push_back({std::move(path), std::move(contents), attribute});
}

void MemoryDosHost::AddDirectory(std::string path) {
    Files.push_back({std::move(path), {}, AttrDirectory});
}

// Returns nullptr for a drive that is not listed. The pointer goes into Directories, so it holds
// only until that list changes.
const std::string* MemoryDosHost::DirectoryOf(std::uint8_t drive) const {
    for (const auto& [number, path] : Directories)
        if (number == drive) return &path;
    return nullptr;
}

// With drive C current in C:\WORK, A.TXT and C:A.TXT both become C:\WORK\A.TXT, and \A.TXT becomes
// C:\A.TXT. A path that is already full comes back unchanged, so completing it twice does no harm.
std::string MemoryDosHost::FullPath(std::string_view path) const {
    std::uint8_t drive = Drive;
    std::string letter(1, static_cast<char>('A' + Drive - 1));
    if (path.size() >= 2 && path[1] == ':') {
        drive = DriveNumber(path[0]);
        letter = std::string(1, path[0]);
        path.remove_prefix(2);
    }
    if (!path.empty() && path[0] == '\\') return letter + ":" + std::string(path);
    const std::string* directory = DirectoryOf(drive);
    // A drive that is not listed is completed from its root, so the caller still gets a
    // well-formed path.
    return Joined(directory != nullptr ? *directory : letter + ":\\", path);
}

const MemoryDosHost::Entry* MemoryDosHost::Find(std::string_view path, std::size_t* place) const {
    // Stored paths are completed on each lookup as well, so an entry added with a relative path
    // moves with Drive and Directories. Of duplicate entries the first added wins.
    const std::string wanted = Upper(FullPath(path));
    for (std::size_t i = 0; i < Files.size(); ++i)
        if (Upper(FullPath(Files[i].Path)) == wanted) {
            if (place != nullptr) *place = i;
            return &Files[i];
        }
    return nullptr;
}

bool MemoryDosHost::IsDirectory(const std::string& fullPath) const {
    // Split leaves a root as a bare C:, for which the tree needs no entry: it exists when its
    // drive is listed.
    if (fullPath.size() == 2 && fullPath[1] == ':') return DirectoryOf(DriveNumber(fullPath[0])) != nullptr;
    const Entry* entry = Find(fullPath);
    return entry != nullptr && (entry->Attribute & AttrDirectory) != 0;
}

std::uint16_t MemoryDosHost::FindFirst(const Text& pattern, std::uint8_t attributes, SearchRecord& record) {
    return Search(pattern.View(), attributes, record);
}

std::uint16_t MemoryDosHost::FindFirstLong(std::string_view pattern, std::uint8_t attributes,
                                           SearchRecord& record) {
    return Search(pattern, attributes, record);
}

std::uint16_t MemoryDosHost::Search(std::string_view pattern, std::uint8_t attributes, SearchRecord& record) {
    // Every kind of entry is listed, whatever the attributes asked: the walk asks for all
    // (names and kinds only, which leaves out what it does not use).
    Patterns.emplace_back(pattern);
    // C:\WORK\*.TXT gives the directory C:\WORK and the mask *.TXT. A missing directory answers
    // DosPathNotFound, while an existing one without a match answers DosNoMoreFiles through
    // FindNext.
    const auto [directory, mask] = Split(FullPath(pattern));
    if (!IsDirectory(directory)) return DosPathNotFound;
    Listing listing;
    listing.NamesAndKinds = (attributes & SearchNamesAndKinds) != 0;
    const std::string parent = Upper(directory);
    for (std::size_t i = 0; i < Files.size(); ++i) {
        const auto [entryParent, name] = Split(FullPath(Files[i].Path));
        if (Upper(entryParent) == parent && MatchesDosMask(mask, name)) listing.Found.push_back(i);
    }
    // A negative slot means the record has no listing yet. A record that still has one reuses its
    // slot, so a new search replaces the old one.
    if (record.HostSlot < 0) {
        record.HostSlot = static_cast<std::int32_t>(listings_.size());
        listings_.emplace_back();
    }
    listings_[static_cast<std::size_t>(record.HostSlot)] = std::move(listing);
    return FindNext(record);
}

std::uint16_t MemoryDosHost::FindNext(SearchRecord& record) {
    if (record.HostSlot < 0) return DosNoMoreFiles;
    Listing& listing = listings_[static_cast<std::size_t>(record.HostSlot)];
    // Next stays put at the end, so further calls keep answering DosNoMoreFiles.
    if (listing.Next >= listing.Found.size()) return DosNoMoreFiles;
    const Entry& entry = Files[listing.Found[listing.Next++]];
    record.Attribute = static_cast<std::uint8_t>(
        listing.NamesAndKinds ? entry.Attribute & ~AttrReadOnly : entry.Attribute);
    record.Time = 0;
    record.Size = listing.NamesAndKinds ? 0 : static_cast<std::uint32_t>(entry.Contents.size());
    record.Name = Text(Split(FullPath(entry.Path)).second);
    return 0;
}

// Nothing to do: the record itself carries the slot of its listing, so the host has no current
// record to switch.
void MemoryDosHost::SetSearchRecord(SearchRecord&) {}

// The slot is dropped from the record, so a later FindNext on it answers DosNoMoreFiles. The
// listing stays in listings_, which keeps other records' slot numbers valid.
void MemoryDosHost::EndSearch(SearchRecord& record) {
    ++EndedSearches;
    record.HostSlot = -1;
}

bool MemoryDosHost::FileExists(const Text& name) {
    // Recorded before the lookup, so names that do not exist are recorded too.
    Probes.emplace_back(name.View());
    const Entry* entry = Find(name.View());
    return entry != nullptr && (entry->Attribute & (AttrDirectory | AttrVolumeLabel)) == 0;
}

// A reader of the host's tree for one thread: opens, reads and closes go to the host,
// under its lock, with short reads from a generator of the reader's own.
class MemoryDosHost::Reader final : public ThreadFileReader {
public:
    explicit Reader(MemoryDosHost& host) : host_(host) {}
    std::uint16_t OpenReadyFile(std::string_view ready, FileHandle& handle) override {
        // Passing this marks the file as the reader's own; FileOf later refuses its handle to the
        // host and to other readers.
        return host_.Open(ready, this, shortReads_, handle);
    }
    std::uint16_t ReadBlock(FileHandle handle, unsigned char* buffer, std::uint16_t size,
                            std::uint16_t& delivered) override {
        return host_.Read(this, shortReads_, handle, buffer, size, delivered);
    }
    std::uint16_t ReadBlockInPlace(FileHandle handle, unsigned char* buffer, std::uint16_t size,
                                   const unsigned char*& data, std::uint16_t& delivered) override {
        // The qualified name runs the base class's body; an unqualified call would come back here
        // without end.
        return DosFileReader::ReadBlockInPlace(handle, buffer, size, data, delivered);
    }
    std::uint16_t CloseFile(FileHandle handle) override { return host_.Close(this, handle); }

private:
    MemoryDosHost& host_;
    // Kept per reader so that the sizes one thread draws do not depend on how other threads' reads
    // fall between them.
    std::mt19937 shortReads_;
};

// The path is compared exactly as stored in Files, case included and without completion.
bool MemoryDosHost::Fails(std::size_t entry) const { return FailingFile.empty() || Files[entry].Path == FailingFile; }

std::uint16_t MemoryDosHost::OpenFileRead(const Text& name, FileHandle& handle) {
    return Open(name.View(), nullptr, shortReads_, handle);
}

std::uint16_t MemoryDosHost::OpenFileReadLong(std::string_view name, FileHandle& handle) {
    return Open(name, nullptr, shortReads_, handle);
}

bool MemoryDosHost::DirectoryExists(std::string_view path) {
    const Entry* entry = Find(path);
    return entry != nullptr && (entry->Attribute & AttrDirectory) != 0;
}

std::uint16_t MemoryDosHost::OpenStandardInput(FileHandle& handle) {
    if (StandardInputFile.empty()) return DosInvalidHandle;
    return Open(StandardInputFile, nullptr, shortReads_, handle);
}

std::uint16_t MemoryDosHost::Open(std::string_view name, const ThreadFileReader* reader,
                                  std::mt19937& shortReads, FileHandle& handle) {
    std::lock_guard lock(unshared_.Lock);
    Opened.emplace_back(name);
    std::size_t place = 0;
    const Entry* entry = Find(name, &place);
    // Without a FailingFile even a missing name gets OpenError. With one, the entry must be found
    // first: place is still 0 for a missing name and would test the wrong file.
    if (OpenError != 0 && (FailingFile.empty() || (entry != nullptr && Fails(place)))) return OpenError;
    if (entry == nullptr || (entry->Attribute & (AttrDirectory | AttrVolumeLabel)) != 0)
        return DosFileNotFound;
    // Checked after the lookup, so a missing file answers DosFileNotFound even when the limit is
    // reached.
    if (OpenLimit != 0 && OpenHandles >= OpenLimit) return DosTooManyOpenFiles;
    OpenedFile file;
    file.Entry = place;
    file.Reader = reader;
    // This may move the records in memory, so a pointer from FileOf is good only while the lock is
    // held.
    opens_.push_back(std::move(file));
    // Reseeding at each open makes a file's short reads repeat from run to run when files are read
    // one after another.
    shortReads.seed(ShortReadSeed);
    ++OpenCount;
    ++OpenHandles;
    handle = FirstHandle + static_cast<FileHandle>(opens_.size() - 1);
    return 0;
}

// The file open as handle, when reader (nullptr: the host) opened it.
MemoryDosHost::OpenedFile* MemoryDosHost::FileOf(FileHandle handle, const ThreadFileReader* reader) {
    const auto place = static_cast<std::size_t>(handle - FirstHandle);
    // The range is tested before place is used, since a handle below FirstHandle wraps to a huge
    // place.
    if (handle < FirstHandle || place >= opens_.size() || !opens_[place].Open) return nullptr;
    return opens_[place].Reader == reader ? &opens_[place] : nullptr;
}

std::uint16_t MemoryDosHost::ReadBlock(FileHandle handle, unsigned char* buffer, std::uint16_t size,
                                       std::uint16_t& delivered) {
    return Read(nullptr, shortReads_, handle, buffer, size, delivered);
}

std::uint16_t MemoryDosHost::ReadBlockInPlace(FileHandle handle, unsigned char* buffer, std::uint16_t size,
                                              const unsigned char*& data, std::uint16_t& delivered) {
    return DosHost::ReadBlockInPlace(handle, buffer, size, data, delivered);
}

std::uint16_t MemoryDosHost::Read(const ThreadFileReader* reader, std::mt19937& shortReads, FileHandle handle,
                                  unsigned char* buffer, std::uint16_t size, std::uint16_t& delivered) {
    std::lock_guard lock(unshared_.Lock);
    SizesAsked.push_back(size);
    delivered = 0;
    OpenedFile* file = FileOf(handle, reader);
    if (file == nullptr) return DosInvalidHandle;
    // Numbered from 0 with failed reads counted, so a FailingRead of 2 lets two reads through and
    // fails the rest.
    const int number = file->Reads++;
    if (ReadError != 0 && number >= FailingRead && Fails(file->Entry)) {
        // Only the first failure sets FailedAfterEnd; later ones leave it alone.
        if (!file->ReadFailed) file->FailedAfterEnd = file->EndReported;
        file->ReadFailed = true;
        return ReadError;
    }
    const std::string& contents = Files[file->Entry].Contents;
    // With 10 bytes of contents, position 8 and size 4, take is 2. The inner min keeps the
    // subtraction from wrapping if the contents are shorter than the position.
    std::size_t take = std::min<std::size_t>(size, contents.size() - std::min(file->Position, contents.size()));
    if (!Deliveries.empty()) {
        // Deliveries of 3 and 0 cap reads 0, 2, 4 at 3 bytes and leave the odd ones uncapped.
        const std::uint16_t most = Deliveries[static_cast<std::size_t>(number) % Deliveries.size()];
        if (most != 0) take = std::min<std::size_t>(take, most);
    }
    // The draw starts at 1 and is skipped when take is 0, because delivering 0 bytes means the end
    // of the file.
    if (ShortReadSeed != 0 && take > 1)
        take = std::uniform_int_distribution<std::size_t>(1, take)(shortReads);
    file->ReadStarts.push_back(file->Position);
    if (take != 0) std::memcpy(buffer, contents.data() + file->Position, take);
    file->Position += take;
    file->EndReported = file->EndReported || take == 0;
    delivered = static_cast<std::uint16_t>(take);
    return 0;
}

std::uint16_t MemoryDosHost::CloseFile(FileHandle handle) { return Close(nullptr, handle); }

std::uint16_t MemoryDosHost::Close(const ThreadFileReader* reader, FileHandle handle) {
    std::lock_guard lock(unshared_.Lock);
    OpenedFile* file = FileOf(handle, reader);
    if (file == nullptr) return DosInvalidHandle;
    // The record is only marked closed, not removed, so other handles keep their places and a
    // second close answers DosInvalidHandle.
    file->Open = false;
    ++CloseCount;
    --OpenHandles;
    return Fails(file->Entry) ? CloseError : 0;
}

ThreadFileReader* MemoryDosHost::ThreadReader(unsigned n) {
    std::lock_guard lock(unshared_.Lock);
    while (unshared_.Readers.size() <= n) unshared_.Readers.push_back(std::make_unique<Reader>(*this));
    // Asking for reader 2 first makes 0, 1 and 2. The host owns them, and their addresses hold as
    // the vector grows.
    return unshared_.Readers[n].get();
}

// Only the name is worked out here; a missing file shows up when the reader opens it. When the
// path is too long, ready is left as it was.
bool MemoryDosHost::PrepareForReader(std::string_view name, HostPathText& ready) {
    const std::string path = FullPath(name);
    if (path.size() > HostPathText::MaxLength) return false;
    ready.Assign(path);
    return true;
}

void MemoryDosHost::ListAhead(unsigned) {}

Text MemoryDosHost::EnvironmentValue(const Text& variable) {
    // The name asked is upper-cased but the stored keys are not, so a key with lower-case letters
    // is never found. An unknown variable gives an empty Text.
    const auto value = Environment.find(Upper(variable.View()));
    return value == Environment.end() ? Text() : Text(value->second);
}

bool MemoryDosHost::SearchPathElement(std::uint16_t n, Text& element) {
    const auto path = Environment.find("PATH");
    // Without a PATH variable the search path is taken as empty.
    return SearchPathElementOf(path == Environment.end() ? std::string_view() : path->second, n, element);
}

Text MemoryDosHost::ProgramPath() { return Text(Program); }
DosVersionNumber MemoryDosHost::DosVersion() { return Version; }
std::int32_t MemoryDosHost::TimeOfDayMs() { return Clock; }
std::uint8_t MemoryDosHost::CurrentDrive() { return Drive; }

bool MemoryDosHost::CurrentDirectory(std::uint8_t drive, Text& directory) {
    return CurrentDirectoryStatus(drive, directory) == 0;
}

std::uint16_t MemoryDosHost::CurrentDirectoryStatus(std::uint8_t drive, Text& directory) {
    // Drive 0 stands for the current drive, so CurrentDirectoryError applies whether that drive is
    // asked for as 0 or by its number. On failure directory is left untouched.
    const std::uint8_t named = drive == 0 ? Drive : drive;
    if (named == Drive && CurrentDirectoryError != 0) return CurrentDirectoryError;
    const std::string* path = DirectoryOf(named);
    if (path == nullptr) return DosPathNotFound;
    directory = Text(*path);
    return 0;
}

}  // namespace gx::testing
