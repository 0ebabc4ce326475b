// The DOS services on a POSIX host.
//
// How the DOS world is laid onto the host:
// - Drive C: is the host's file tree and C:\ is /. The current drive is C (3). The
//   current directory of C: is the working directory in DOS form (/home/ann/docs is
//   C:\home\ann\docs). Drive letters count in either case; every other drive names
//   nothing: a search on it gives 3, no file exists on it, an open gives 3, and it has
//   no current directory.
// - C:\a\b and \a\b are absolute; a\b and C:a\b are relative to the working directory.
//   Only '\' separates names and empty names (a\\b, a trailing '\') are passed over.
//   A ':' counts only as the drive's colon; elsewhere it is a byte of a name. A '/'
//   is a byte of a name too, and since no host name can hold one, a path with '/' in a
//   name names nothing. A path ends at its first NUL, as DOS reads it. "." and ".."
//   are left to the host.
// - Names are looked up ignoring ASCII case, one name at a time: an existing entry
//   spelt exactly as written wins; otherwise the first entry in byte order of the
//   names that equals it ignoring ASCII case. The path as written is always tried
//   first (one call when the case is right); only when it names nothing is the case
//   folded. Directories that needed folding are remembered, so the next path below
//   them goes straight to the host's spelling; a remembered spelling that has stopped
//   working is looked up afresh. The last directory listing read for folding is kept
//   and used again while the directory is unchanged (same inode and modification time,
//   and that time was at least two seconds old when the listing was read, so a
//   change within the clock's grain cannot go unseen). A remembered spelling does not
//   notice a newly made entry that would win over it as an exact match.
// - A search lists its directory once, at find first: entries whose names fit the mask
//   (see MatchesDosMask), delivered in byte order of their names, so every run over the
//   same tree gives the same order. "." and ".." are not delivered; other names that
//   begin with '.' are, as hidden entries. Names holding '\', CR, LF, BS or BEL cannot
//   be written as DOS names and are passed over, files and directories alike: the text
//   stream would act on those bytes when the name is shown. Other bytes below 32 (ESC,
//   TAB...) show as their glyphs. Names are whole, up to 255 bytes.
// - The last listing read from a settled directory (unchanged for two seconds, as for
//   folding) is kept, and a search of the same directory with the same mask, the same
//   attributes and the same user that finds it still unchanged (same inode and
//   modification time) is given a copy instead of reading every entry again: the walk
//   lists each directory twice in a row, its files and then its subdirectories, and a
//   listing costs a stat of every entry. An entry made, removed or renamed changes the
//   directory and is seen; a change inside an entry after the listing (a file's size,
//   time or mode) is not.
// - Attributes: 16 for a directory (a symbolic link to one counts as one), 32 for a
//   regular file, plus 2 when the name begins with '.', plus 1 when the user may not
//   write it (decided from the mode bits, owner and groups; root may write anything).
//   FIFOs, sockets, devices and dangling links are not delivered. As on DOS, the
//   attribute argument adds kinds of entry: directories come only when it holds 16,
//   hidden entries only when it holds 2; files come always.
// - Size is that of the file in bytes (a directory's is 0); a size past 4 GiB - 1
//   reads as 4 GiB - 1. Time is the modification time in DOS packed form, local time,
//   date in the high 16 bits and time of day in the low 16, kept within 1980 to 2107.
// - A record keeps its own place: its HostSlot indexes one of the listings kept here,
//   which are reused (their buffers keep their room), so searches nest to any depth.
//   A listing is given back when its search runs out or when the record ends. The
//   transfer area is remembered as DOS keeps it; a search only ever fills its own
//   record.
// - A file exists for DOS when it is a regular file (a link to one counts): a
//   directory, a FIFO, a device or a socket is no file GX could read. Files are opened
//   for reading only, without blocking and without becoming the controlling terminal,
//   and anything that is not a regular file at the moment of opening is refused.
// - Host errors as DOS error codes: no such entry 2, a directory missing on the way 3,
//   too many open files 4, access denied or a directory 5, bad handle 6, anything else
//   30 (read fault).
// - The environment is the host's. PATH is shown in DOS form: each ':'-separated
//   element converted as a path, empty elements kept empty, elements that cannot be
//   written in DOS form (holding '\' or ';') left empty, joined with ';'.

#include "platform/posix_dos.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <unordered_map>
#include <vector>

namespace gx {

namespace {

constexpr std::size_t PatternLimit = 79;        // DOS passes at most this much of a pattern
constexpr std::size_t VariableNameLimit = 31;   // DOS cuts a variable name to this
constexpr std::size_t RememberedLimit = 4096;   // folded directories kept before starting over
constexpr std::size_t KeptListingLimit = 65536; // entries whose room a free listing keeps
constexpr long SettledSeconds = 2;              // a directory this long unchanged is settled

// ---------------------------------------------------------------------------------
// Small byte helpers

unsigned char FoldAscii(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (FoldAscii(static_cast<unsigned char>(a[i])) !=
            FoldAscii(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// A host error as the DOS error code a caller sees.
std::uint16_t DosErrorOf(int error) {
    switch (error) {
        case ENOENT: return DosFileNotFound;
        case ENOTDIR: return DosPathNotFound;
        case EMFILE:
        case ENFILE: return DosTooManyOpenFiles;
        case EACCES:
        case EPERM:
        case EISDIR: return DosAccessDenied;
        case EBADF: return DosInvalidHandle;
        default: return DosReadFault;
    }
}

// The text up to its first NUL: DOS reads a path only that far.
std::string_view UpToNul(std::string_view text) {
    const std::size_t nul = text.find('\0');
    return nul == std::string_view::npos ? text : text.substr(0, nul);
}

// ---------------------------------------------------------------------------------
// DOS paths to host paths

struct ViewHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// One directory listing read for case folding, kept while the directory is unchanged.
struct FoldListing {
    std::string directory;           // host path it was read from; empty for none
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified{};             // the directory's modification time when read
    bool settled = false;            // modified was old enough to be trusted
    std::vector<std::string> names;  // in byte order
};

// What the path lookups keep for the whole run.
struct PathState {
    std::unordered_map<std::string, std::string, ViewHash, std::equal_to<>>
        remembered;     // written directory path -> host spelling, where folding was needed
    std::size_t longestRemembered = 0;  // the length of the longest key of remembered
    FoldListing fold;   // the last listing read for folding
    std::string typed;  // scratch: the host path with names as written
    std::string quick;  // scratch: typed with remembered spellings put in
    std::string folded; // scratch: typed with every name looked up
} paths;

// Fills typed with the absolute host path that dos names, its names as written.
// 0, or DosPathNotFound when the path can name nothing on this host (another drive,
// a directory name holding '/'), DosFileNotFound when only its last name holds '/'.
std::uint16_t TypedHostPath(std::string_view dos, std::string& typed) {
    dos = UpToNul(dos);
    typed.clear();
    if (dos.size() >= 2 && dos[1] == ':') {
        if (FoldAscii(static_cast<unsigned char>(dos[0])) != 'C') return DosPathNotFound;
        dos.remove_prefix(2);
    }
    if (dos.empty() || dos[0] != '\\') {
        char cwd[PATH_MAX];
        if (getcwd(cwd, sizeof cwd) == nullptr || cwd[0] != '/') return DosPathNotFound;
        typed.assign(cwd);
        if (typed == "/") typed.clear();
    }
    std::size_t start = 0;
    while (start <= dos.size()) {
        std::size_t end = dos.find('\\', start);
        if (end == std::string_view::npos) end = dos.size();
        const std::string_view name = dos.substr(start, end - start);
        if (!name.empty()) {
            if (name.find('/') != std::string_view::npos)
                return end == dos.size() ? DosFileNotFound : DosPathNotFound;
            typed.push_back('/');
            typed.append(name);
        }
        start = end + 1;
    }
    if (typed.empty()) typed.push_back('/');
    return 0;
}

// quick = typed with the longest remembered directory spelling put in.
void WithRememberedSpelling(const std::string& typed, std::string& quick) {
    quick = typed;
    if (paths.remembered.empty()) return;
    std::size_t end = typed.size();
    if (end > paths.longestRemembered) {  // no longer prefix can be a key
        end = paths.longestRemembered;
        while (end > 1 && typed[end] != '/') --end;
    }
    while (end > 1) {
        const auto found = paths.remembered.find(std::string_view(typed).substr(0, end));
        if (found != paths.remembered.end()) {
            quick.assign(found->second);
            quick.append(typed, end, std::string::npos);
            return;
        }
        end = typed.rfind('/', end - 1);
        if (end == std::string::npos || end == 0) return;
    }
}

// Reads directory's names into the kept listing unless it holds them already.
bool LoadFoldListing(const std::string& directory) {
    struct stat info {};
    if (stat(directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
    FoldListing& fold = paths.fold;
    if (fold.settled && fold.directory == directory && fold.device == info.st_dev &&
        fold.inode == info.st_ino && fold.modified.tv_sec == info.st_mtim.tv_sec &&
        fold.modified.tv_nsec == info.st_mtim.tv_nsec)
        return true;
    fold.directory.clear();
    fold.names.clear();
    DIR* dir = opendir(directory.c_str());
    if (dir == nullptr) return false;
    while (const dirent* entry = readdir(dir)) fold.names.emplace_back(entry->d_name);
    closedir(dir);
    std::sort(fold.names.begin(), fold.names.end());
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    fold.directory = directory;
    fold.device = info.st_dev;
    fold.inode = info.st_ino;
    fold.modified = info.st_mtim;
    fold.settled = now.tv_sec - info.st_mtim.tv_sec >= SettledSeconds;
    return true;
}

// The first name in directory, in byte order, equal to name ignoring ASCII case.
bool FindFoldedName(const std::string& directory, std::string_view name, std::string& found) {
    if (!LoadFoldListing(directory)) return false;
    for (const std::string& candidate : paths.fold.names) {
        if (EqualIgnoringAsciiCase(candidate, name)) {
            found = candidate;
            return true;
        }
    }
    return false;
}

// Remembers that the directory written as key is spelt host on this host.
void RememberSpelling(std::string_view key, const std::string& host) {
    if (paths.remembered.size() >= RememberedLimit) {
        paths.remembered.clear();
        paths.longestRemembered = 0;
    }
    paths.remembered.insert_or_assign(std::string(key), host);
    paths.longestRemembered = std::max(paths.longestRemembered, key.size());
}

// Looks up every name of typed in turn: exact first, else folded. folded gets the
// host path (names that could not be found kept as written). Spellings of directories
// that needed folding are remembered; the last name counts as one when
// lastIsDirectory. 0 when every name was
// found or the host stopped the lookup itself; DosPathNotFound when a directory on the
// way is missing; DosFileNotFound when only the last name is.
std::uint16_t LookUpFolded(const std::string& typed, std::string& folded, bool lastIsDirectory) {
    folded.clear();
    std::string found;
    std::size_t slash = 0;  // the '/' before the name being looked up
    while (slash < typed.size()) {
        std::size_t end = typed.find('/', slash + 1);
        if (end == std::string::npos) end = typed.size();
        const std::string_view name = std::string_view(typed).substr(slash + 1, end - slash - 1);
        const bool last = end == typed.size();
        const std::size_t parentLength = folded.size();
        folded.push_back('/');
        folded.append(name);
        const std::size_t nameSlash = slash;
        slash = end;
        if (name.empty() || name == "." || name == "..") continue;
        struct stat info {};
        if (lstat(folded.c_str(), &info) == 0) continue;
        if (errno != ENOENT) {  // the host will say what is wrong when it is tried
            folded.append(typed, end, std::string::npos);
            return 0;
        }
        folded.resize(parentLength);
        const std::string parent = parentLength == 0 ? std::string("/") : folded;
        if (!FindFoldedName(parent, name, found)) {
            folded.append(typed, nameSlash, std::string::npos);  // the rest as written
            return last ? DosFileNotFound : DosPathNotFound;
        }
        folded.push_back('/');
        folded.append(found);
        if (!last || lastIsDirectory) RememberSpelling(std::string_view(typed).substr(0, end), folded);
    }
    if (folded.empty()) folded.push_back('/');
    return 0;
}

// Runs attempt(hostPath) (answering 0 or an errno) on the host path dos names: first
// as written with remembered spellings, then, if that names nothing, with every name
// looked up ignoring case. 0 on success, else the DOS error code; hostError gets the
// errno of the last attempt (0 when the path itself could not be found). directory
// tells that the path names a directory, whose spelling is then worth remembering.
template <typename Attempt>
std::uint16_t TryOnHost(std::string_view dos, bool directory, const Attempt& attempt,
                        int& hostError) {
    hostError = 0;
    if (const std::uint16_t error = TypedHostPath(dos, paths.typed)) return error;
    WithRememberedSpelling(paths.typed, paths.quick);
    int result = attempt(paths.quick.c_str());
    if (result == 0) return 0;
    if (result == ENOENT || result == ENOTDIR) {
        if (const std::uint16_t missing = LookUpFolded(paths.typed, paths.folded, directory))
            return missing;
        if (paths.folded != paths.quick) {
            result = attempt(paths.folded.c_str());
            if (result == 0) return 0;
        }
    }
    hostError = result;
    return DosErrorOf(result);
}

// ---------------------------------------------------------------------------------
// Directory search

// One entry of a listing; its name lies in the listing's name bytes.
struct ListingEntry {
    std::uint32_t NameOffset;
    std::uint16_t NameLength;
    std::uint8_t Attribute;
    std::uint32_t Time;
    std::uint32_t Size;
};

// The entries of one search, taken at find first; reused by later searches.
struct Listing {
    const SearchRecord* Owner = nullptr;  // the record whose search this is; null: free
    std::vector<ListingEntry> Entries;    // in byte order of the names
    std::vector<char> Names;              // every entry's name, one after another
    std::size_t Next = 0;                 // the entry the next find next delivers
};

// Who the user is, for the read-only bit; taken at each find first.
struct UserIdentity {
    uid_t User = 0;
    gid_t Group = 0;
    std::vector<gid_t> Groups;
};

// The last listing read from a settled directory, with what it was read for.
struct KeptListing {
    bool Valid = false;
    dev_t Device = 0;
    ino_t Inode = 0;
    timespec Modified{};
    std::string Mask;
    std::uint8_t Attributes = 0;
    UserIdentity Identity;
    std::vector<ListingEntry> Entries;
    std::vector<char> Names;
};

std::vector<Listing> listings;                // HostSlot indexes these
const SearchRecord* transferArea = nullptr;   // the record last made the transfer area
UserIdentity identity;
KeptListing kept;
void (*BlockReadHook)() = nullptr;             // start-up's wish at every block read

void TakeUserIdentity() {
    identity.User = geteuid();
    identity.Group = getegid();
    identity.Groups.clear();
    if (identity.User == 0) return;
    const int count = getgroups(0, nullptr);
    if (count <= 0) return;
    identity.Groups.resize(static_cast<std::size_t>(count));
    const int got = getgroups(count, identity.Groups.data());
    identity.Groups.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
}

bool UserMayWrite(const struct stat& info) {
    if (identity.User == 0) return true;
    if (info.st_uid == identity.User) return (info.st_mode & S_IWUSR) != 0;
    const bool member =
        info.st_gid == identity.Group ||
        std::find(identity.Groups.begin(), identity.Groups.end(), info.st_gid) !=
            identity.Groups.end();
    return (info.st_mode & (member ? S_IWGRP : S_IWOTH)) != 0;
}

// The host time t as DOS packs it: date << 16 | time of day, local time.
std::uint32_t DosPackedTime(time_t t) {
    tm local{};
    if (localtime_r(&t, &local) == nullptr || local.tm_year < 80)
        return (1u << 5 | 1u) << 16;  // 1 January 1980, midnight
    if (local.tm_year > 207) return ((127u << 9 | 12u << 5 | 31u) << 16) | (23u << 11 | 59u << 5 | 29u);
    const std::uint32_t date = static_cast<std::uint32_t>(local.tm_year - 80) << 9 |
                               static_cast<std::uint32_t>(local.tm_mon + 1) << 5 |
                               static_cast<std::uint32_t>(local.tm_mday);
    const std::uint32_t seconds = static_cast<std::uint32_t>(std::min(local.tm_sec, 59));
    const std::uint32_t time = static_cast<std::uint32_t>(local.tm_hour) << 11 |
                               static_cast<std::uint32_t>(local.tm_min) << 5 | seconds / 2;
    return date << 16 | time;
}

// The listing record owns, or null.
Listing* ListingOf(const SearchRecord& record) {
    if (record.HostSlot < 0 || static_cast<std::size_t>(record.HostSlot) >= listings.size())
        return nullptr;
    Listing& listing = listings[static_cast<std::size_t>(record.HostSlot)];
    return listing.Owner == &record ? &listing : nullptr;
}

// A listing for record's new search: its own if it has one, else a free one.
Listing& TakeListing(SearchRecord& record) {
    Listing* listing = ListingOf(record);
    if (listing == nullptr) {
        std::size_t slot = 0;
        while (slot < listings.size() && listings[slot].Owner != nullptr) ++slot;
        if (slot == listings.size()) listings.emplace_back();
        record.HostSlot = static_cast<std::int32_t>(slot);
        listing = &listings[slot];
        listing->Owner = &record;
    }
    listing->Entries.clear();
    listing->Names.clear();
    listing->Next = 0;
    return *listing;
}

// Gives record's listing back, if it has one.
void FreeListing(SearchRecord& record) {
    if (Listing* listing = ListingOf(record)) {
        listing->Owner = nullptr;
        listing->Entries.clear();
        listing->Names.clear();
        if (listing->Entries.capacity() > KeptListingLimit) {
            listing->Entries.shrink_to_fit();
            listing->Names.shrink_to_fit();
        }
    }
    record.HostSlot = -1;
}

// True when name can be shown and used as a DOS name: no '\', which would split it
// in two, and none of CR, LF, BS and BEL, which no DOS name holds and which the text
// stream acts on, so that showing the name would move the cursor or ring the bell.
// The other bytes below 32, ESC and TAB among them, show as their glyphs, so a file
// named with them is still searched.
bool CanBeDosName(const char* name, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        switch (name[i]) {
            case '\\':
            case '\r':
            case '\n':
            case '\b':
            case '\a': return false;
            default: break;
        }
    }
    return true;
}

// Adds the entry name of the open directory to listing when it is to be delivered.
void AddListingEntry(Listing& listing, int directory, const char* name, unsigned char type,
                     std::string_view mask, std::uint8_t attributes) {
    const std::size_t length = std::strlen(name);
    if (name[0] == '.' && (length == 1 || (length == 2 && name[1] == '.'))) return;
    if (length > Text::MaxLength || !CanBeDosName(name, length)) return;
    const bool hidden = name[0] == '.';
    if (hidden && (attributes & AttrHidden) == 0) return;
    const bool wantDirectories = (attributes & AttrDirectory) != 0;
    if (type == DT_DIR && !wantDirectories) return;
    if (type == DT_FIFO || type == DT_SOCK || type == DT_CHR || type == DT_BLK) return;
    if (!MatchesDosMask(mask, std::string_view(name, length))) return;
    struct stat info {};
    if (fstatat(directory, name, &info, 0) != 0) return;  // gone, or a dangling link
    std::uint8_t attribute = 0;
    std::uint32_t size = 0;
    if (S_ISDIR(info.st_mode)) {
        if (!wantDirectories) return;
        attribute = AttrDirectory;
    } else if (S_ISREG(info.st_mode)) {
        attribute = AttrArchive;
        size = info.st_size > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<std::uint32_t>(info.st_size);
    } else {
        return;
    }
    if (hidden) attribute |= AttrHidden;
    if (!UserMayWrite(info)) attribute |= AttrReadOnly;
    listing.Entries.push_back({static_cast<std::uint32_t>(listing.Names.size()),
                               static_cast<std::uint16_t>(length), attribute,
                               DosPackedTime(info.st_mtime), size});
    listing.Names.insert(listing.Names.end(), name, name + length);
}

void SortListing(Listing& listing) {
    const char* names = listing.Names.data();
    std::sort(listing.Entries.begin(), listing.Entries.end(),
              [names](const ListingEntry& a, const ListingEntry& b) {
                  return std::string_view(names + a.NameOffset, a.NameLength) <
                         std::string_view(names + b.NameOffset, b.NameLength);
              });
}

// Puts the listing's next entry into record; DosNoMoreFiles (and the listing given
// back) when there is none.
std::uint16_t DeliverNext(Listing& listing, SearchRecord& record) {
    if (listing.Next >= listing.Entries.size()) {
        FreeListing(record);
        return DosNoMoreFiles;
    }
    const ListingEntry& entry = listing.Entries[listing.Next++];
    record.Attribute = entry.Attribute;
    record.Time = entry.Time;
    record.Size = entry.Size;
    record.Name.Assign(listing.Names.data() + entry.NameOffset, entry.NameLength);
    return 0;
}

bool SameIdentity(const UserIdentity& a, const UserIdentity& b) {
    return a.User == b.User && a.Group == b.Group && a.Groups == b.Groups;
}

// True when the kept listing was read from the directory described by info for this
// mask, these attributes and the current user, and the directory has not changed.
bool KeptListingFits(const struct stat& info, std::string_view mask, std::uint8_t attributes) {
    return kept.Valid && kept.Device == info.st_dev && kept.Inode == info.st_ino &&
           kept.Modified.tv_sec == info.st_mtim.tv_sec &&
           kept.Modified.tv_nsec == info.st_mtim.tv_nsec && kept.Attributes == attributes &&
           kept.Mask == mask && SameIdentity(kept.Identity, identity);
}

// Keeps listing, just read from the directory described by info, when the directory
// is settled and the listing is not too large to hold twice.
void KeepListing(const Listing& listing, const struct stat& info, std::string_view mask,
                 std::uint8_t attributes) {
    kept.Valid = false;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    if (now.tv_sec - info.st_mtim.tv_sec < SettledSeconds) return;
    if (listing.Entries.size() > KeptListingLimit) return;
    kept.Device = info.st_dev;
    kept.Inode = info.st_ino;
    kept.Modified = info.st_mtim;
    kept.Mask.assign(mask);
    kept.Attributes = attributes;
    kept.Identity = identity;
    kept.Entries = listing.Entries;
    kept.Names = listing.Names;
    kept.Valid = true;
}

// Fills listing with every entry of the open directory that the search delivers.
void ReadListing(Listing& listing, DIR* directory, std::string_view mask, std::uint8_t attributes) {
    const int fd = dirfd(directory);
    struct stat info {};
    const bool known = fstat(fd, &info) == 0;
    if (known && KeptListingFits(info, mask, attributes)) {
        listing.Entries = kept.Entries;
        listing.Names = kept.Names;
        return;
    }
    while (const dirent* entry = readdir(directory))
        AddListingEntry(listing, fd, entry->d_name, entry->d_type, mask, attributes);
    SortListing(listing);
    if (known) {
        KeepListing(listing, info, mask, attributes);
    } else {
        kept.Valid = false;
    }
}

// Splits a search pattern into the directory (with its drive and last '\') and mask.
void SplitPattern(std::string_view pattern, std::string_view& directory, std::string_view& mask) {
    const std::size_t drive = pattern.size() >= 2 && pattern[1] == ':' ? 2 : 0;
    const std::size_t slash = pattern.rfind('\\');
    const std::size_t cut = slash == std::string_view::npos || slash < drive ? drive : slash + 1;
    directory = pattern.substr(0, cut);
    mask = pattern.substr(cut);
}

}  // namespace

// ---------------------------------------------------------------------------------
// The public helpers

std::string HostPathOf(const Text& dosPath) {
    if (TypedHostPath(dosPath.View(), paths.typed) != 0) return std::string();
    WithRememberedSpelling(paths.typed, paths.quick);
    struct stat info {};
    if (lstat(paths.quick.c_str(), &info) == 0) return paths.quick;
    LookUpFolded(paths.typed, paths.folded, false);
    return paths.folded;
}

Text DosPathOf(std::string_view hostPath) {
    Text result;
    if (!hostPath.empty() && hostPath[0] == '/') result.Assign("C:");
    bool afterSlash = false;
    for (char c : hostPath) {
        if (c == '/') {
            if (!afterSlash) result.Append(static_cast<unsigned char>('\\'));
            afterSlash = true;
        } else {
            result.Append(static_cast<unsigned char>(c));
            afterSlash = false;
        }
    }
    return result;
}

void SetBlockReadHook(void (*hook)()) { BlockReadHook = hook; }

PosixDosHost& PosixDos() {
    static PosixDosHost host;
    return host;
}

// ---------------------------------------------------------------------------------
// Directory search

std::uint16_t PosixDosHost::FindFirst(const Text& pattern, std::uint8_t attributes,
                                      SearchRecord& record) {
    transferArea = &record;
    const std::string_view cut = UpToNul(pattern.View().substr(0, PatternLimit));
    std::string_view directoryPart, mask;
    SplitPattern(cut, directoryPart, mask);

    DIR* directory = nullptr;
    int hostError = 0;
    std::uint16_t error = TryOnHost(
        directoryPart, true,
        [&directory](const char* path) {
            directory = opendir(path);
            return directory == nullptr ? errno : 0;
        },
        hostError);
    if (error != 0) {
        FreeListing(record);
        return error == DosFileNotFound ? DosPathNotFound : error;
    }

    Listing& listing = TakeListing(record);
    TakeUserIdentity();
    ReadListing(listing, directory, mask, attributes);
    closedir(directory);
    return DeliverNext(listing, record);
}

std::uint16_t PosixDosHost::FindNext(SearchRecord& record) {
    transferArea = &record;
    Listing* listing = ListingOf(record);
    if (listing == nullptr) {
        record.HostSlot = -1;
        return DosNoMoreFiles;
    }
    return DeliverNext(*listing, record);
}

void PosixDosHost::SetSearchRecord(SearchRecord& record) { transferArea = &record; }

void PosixDosHost::EndSearch(SearchRecord& record) {
    FreeListing(record);
    if (transferArea == &record) transferArea = nullptr;
}

// ---------------------------------------------------------------------------------
// Files

bool PosixDosHost::FileExists(const Text& name) {
    if (UpToNul(name.View()).empty()) return false;
    bool regular = false;
    int hostError = 0;
    const std::uint16_t error = TryOnHost(
        name.View(), false,
        [&regular](const char* path) {
            struct stat info {};
            if (stat(path, &info) != 0) return errno;
            regular = S_ISREG(info.st_mode);
            return 0;
        },
        hostError);
    return error == 0 && regular;
}

std::uint16_t PosixDosHost::OpenFileRead(const Text& name, FileHandle& handle) {
    handle = InvalidFileHandle;
    if (UpToNul(name.View()).empty()) return DosFileNotFound;
    int fd = -1;
    int hostError = 0;
    const std::uint16_t error = TryOnHost(
        name.View(), false,
        [&fd](const char* path) {
            fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
            return fd < 0 ? errno : 0;
        },
        hostError);
    if (error != 0) return error;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return DosAccessDenied;
    }
    handle = fd;
    return 0;
}

std::uint16_t PosixDosHost::ReadBlock(FileHandle handle, unsigned char* buffer,
                                      std::uint16_t size, std::uint16_t& delivered) {
    // A long file writes nothing to the screen between its blocks: the hook lets the
    // screen send what the last writes changed once its frame is due.
    if (BlockReadHook != nullptr) BlockReadHook();
    delivered = 0;
    for (;;) {
        const ssize_t got = read(handle, buffer, size);
        if (got >= 0) {
            delivered = static_cast<std::uint16_t>(got);
            return 0;
        }
        if (errno != EINTR) return errno == EBADF ? DosInvalidHandle : DosReadFault;
    }
}

std::uint16_t PosixDosHost::CloseFile(FileHandle handle) {
    if (close(handle) == 0) return 0;
    if (errno == EBADF) return DosInvalidHandle;
    return errno == EINTR ? 0 : DosReadFault;  // after EINTR the descriptor is gone on Linux
}

// ---------------------------------------------------------------------------------
// Environment, program path, version, time, drives

namespace {

// One element of PATH's host value in DOS form; empty for one that a DOS path
// cannot write (it holds '\\' or ';').
Text DosPathElement(std::string_view element) {
    if (element.find_first_of("\\;") != std::string_view::npos) return Text();
    return DosPathOf(element);
}

// PATH's host value in DOS form.
Text DosSearchPath(std::string_view value) {
    Text result;
    std::size_t start = 0;
    while (start <= value.size()) {
        std::size_t end = value.find(':', start);
        if (end == std::string_view::npos) end = value.size();
        if (start != 0) result.Append(static_cast<unsigned char>(';'));
        result.Append(DosPathElement(value.substr(start, end - start)));
        start = end + 1;
    }
    return result;
}

}  // namespace

Text PosixDosHost::EnvironmentValue(const Text& variable) {
    const std::string_view written = UpToNul(variable.View());
    char name[VariableNameLimit + 1];
    const std::size_t length = std::min(written.size(), VariableNameLimit);
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(written[i]);
        name[i] = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    }
    name[length] = '\0';
    if (length == 0 || std::memchr(name, '=', length) != nullptr) return Text();
    const char* value = std::getenv(name);
    if (value == nullptr) return Text();
    if (std::strcmp(name, "PATH") == 0) return DosSearchPath(value);
    return Text(std::string_view(value));
}

bool PosixDosHost::SearchPathElement(std::uint16_t n, Text& element) {
    // Read from the host's value itself: its DOS form can run past 255 characters.
    const char* value = std::getenv("PATH");
    if (value == nullptr) return false;
    const std::string_view path(value);
    std::size_t start = 0;
    for (std::uint16_t i = 1; start <= path.size(); ++i) {
        std::size_t end = path.find(':', start);
        if (end == std::string_view::npos) end = path.size();
        if (i == n) {
            element = DosPathElement(path.substr(start, end - start));
            return true;
        }
        start = end + 1;
    }
    return false;
}

Text PosixDosHost::ProgramPath() {
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof path) return Text();
    return DosPathOf(std::string_view(path, static_cast<std::size_t>(length)));
}

DosVersionNumber PosixDosHost::DosVersion() { return {5, 0}; }

std::int32_t PosixDosHost::TimeOfDayMs() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    if (localtime_r(&now.tv_sec, &local) == nullptr) return 0;
    const std::int32_t seconds =
        (local.tm_hour * 60 + local.tm_min) * 60 + std::min(local.tm_sec, 59);  // no leap second
    return seconds * 1000 + static_cast<std::int32_t>(now.tv_nsec / 10'000'000) * 10;
}

std::uint8_t PosixDosHost::CurrentDrive() { return DriveC; }

bool PosixDosHost::CurrentDirectory(std::uint8_t drive, Text& directory) {
    if (drive != 0 && drive != DriveC) return false;
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd) == nullptr || cwd[0] != '/') return false;
    directory = DosPathOf(cwd);
    return true;
}

}  // namespace gx
