// The listing of one directory on a POSIX host: which entries a search delivers, their
// kinds, attributes, times and sizes, read with a stat of every entry (a full search)
// or as the names and kinds of every entry (the walk's search).

#include "platform/posix/posix_dos_listing.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <ctime>
#include <string_view>

#include "base/dos_mask.h"
#include "platform/posix/kernel_file_systems.h"

namespace gx {

namespace {

// The children forked off, counted in each child by the fork handler, which has no
// host to reach: a user asked before a fork is asked again in the child. Static for
// that handler alone.
std::atomic<unsigned> ForksSeen{0};
std::atomic<bool> ForksWatched{false};  // the fork handler is set

void CountFork() { ForksSeen.fetch_add(1, std::memory_order_relaxed); }

bool UserMayWrite(const struct stat& info, const UserIdentity& user) {
    if (user.User == 0) return true;
    if (info.st_uid == user.User) return (info.st_mode & S_IWUSR) != 0;
    const bool member = info.st_gid == user.Group ||
                        std::find(user.Groups.begin(), user.Groups.end(), info.st_gid) != user.Groups.end();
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

// The kind of entry name of the open directory, which lies on device, as a listing
// delivers it: AttrDirectory, AttrArchive, or 0 for an entry not delivered. Asks the
// host for the entry as it stands (no stat here sets off an automount), and for what
// a link leads to.
std::uint8_t KindOfEntry(int directoryFd, dev_t device, const char* name, bool wantDirectories,
                         struct stat& info) {
    if (fstatat(directoryFd, name, &info, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) != 0) return 0;
    const bool link = S_ISLNK(info.st_mode);
    if (link && fstatat(directoryFd, name, &info, AT_NO_AUTOMOUNT) != 0) return 0;  // dangling
    if (S_ISREG(info.st_mode)) return AttrArchive;
    if (!S_ISDIR(info.st_mode)) return 0;
    // A link to a directory would have /S search a tree twice, or go round a loop.
    if (!wantDirectories || link) return 0;
    if (info.st_dev != device && IsKernelFileSystemMount(directoryFd, name)) return 0;
    return AttrDirectory;
}

// True when the entry name, of length bytes, is one no listing delivers whatever it is.
bool NeverDelivered(const char* name, std::size_t length) {
    if (name[0] == '.' && (length == 1 || (length == 2 && name[1] == '.'))) return true;
    return length > Text::MaxLength || !CanBeDosName(name, length);
}

bool IsSpecialType(unsigned char type) {
    return type == DT_FIFO || type == DT_SOCK || type == DT_CHR || type == DT_BLK;
}

// Adds the entry name of the open directory, which lies on device, to listing when it
// is to be delivered.
void AddListingEntry(Listing& listing, int directoryFd, dev_t device, const char* name,
                     unsigned char type, std::string_view mask, std::uint8_t attributes,
                     const UserIdentity& user) {
    const std::size_t length = std::strlen(name);
    if (NeverDelivered(name, length)) return;
    const bool hidden = name[0] == '.';
    if (hidden && (attributes & AttrHidden) == 0) return;
    const bool wantDirectories = (attributes & AttrDirectory) != 0;
    if (type == DT_DIR && !wantDirectories) return;
    if (IsSpecialType(type)) return;
    if (!MatchesDosMask(mask, std::string_view(name, length))) return;
    struct stat info {};
    std::uint8_t attribute = KindOfEntry(directoryFd, device, name, wantDirectories, info);
    if (attribute == 0) return;
    std::uint32_t size = 0;
    if (attribute == AttrArchive)
        size = info.st_size > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<std::uint32_t>(info.st_size);
    if (hidden) attribute |= AttrHidden;
    if (!UserMayWrite(info, user)) attribute |= AttrReadOnly;
    AppendEntry(listing, name, length, attribute, DosPackedTime(info.st_mtime), size);
}

// Adds the entry name of the open directory, which lies on device, to the names and
// kinds of the whole directory when some search could deliver it: its kind comes from
// the directory entry, and the host is asked only about links, directories (a
// mount point is one whose device differs) and entries of no stated type.
void AddNameAndKind(Listing& whole, int directoryFd, dev_t device, const char* name,
                    unsigned char type, bool everyEntryStated) {
    const std::size_t length = std::strlen(name);
    if (NeverDelivered(name, length)) return;
    if (everyEntryStated) type = DT_UNKNOWN;
    std::uint8_t attribute = AttrArchive;
    if (IsSpecialType(type)) return;
    if (type != DT_REG) {
        struct stat info {};
        attribute = KindOfEntry(directoryFd, device, name, true, info);
        if (attribute == 0) return;
    }
    if (name[0] == '.') attribute |= AttrHidden;
    AppendEntry(whole, name, length, attribute, 0, 0);
}

void SortListing(Listing& listing) {
    const char* names = listing.Names.data();
    std::sort(listing.Entries.begin(), listing.Entries.end(),
              [names](const ListingEntry& a, const ListingEntry& b) {
                  return std::string_view(names + a.NameOffset, a.NameLength) <
                         std::string_view(names + b.NameOffset, b.NameLength);
              });
}

}  // namespace

const UserIdentity& ProcessUser::Current() {
    if (Known && AskedAfter == ForksSeen.load(std::memory_order_relaxed)) return Identity;
    if (!ForksWatched.load()) ForksWatched.store(pthread_atfork(nullptr, nullptr, CountFork) == 0);
    Known = ForksWatched.load();
    AskedAfter = ForksSeen.load(std::memory_order_relaxed);
    Identity.User = geteuid();
    Identity.Group = getegid();
    Identity.Groups.clear();
    if (Identity.User == 0) return Identity;
    const int count = getgroups(0, nullptr);
    if (count <= 0) return Identity;
    Identity.Groups.resize(static_cast<std::size_t>(count));
    const int got = getgroups(count, Identity.Groups.data());
    Identity.Groups.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return Identity;
}

void AppendEntry(Listing& listing, const char* name, std::size_t length, std::uint8_t attribute,
                 std::uint32_t time, std::uint32_t size) {
    listing.Entries.push_back({static_cast<std::uint32_t>(listing.Names.size()),
                               static_cast<std::uint16_t>(length), attribute, time, size});
    listing.Names.insert(listing.Names.end(), name, name + length);
}

void ReadFullListing(Listing& listing, DIR* directory, const struct stat& info, std::string_view mask,
                     std::uint8_t attributes, const UserIdentity& user) {
    const int fd = dirfd(directory);
    while (const dirent* entry = readdir(directory))
        AddListingEntry(listing, fd, info.st_dev, entry->d_name, entry->d_type, mask, attributes, user);
    SortListing(listing);
}

void ReadWholeDirectory(int fd, Listing& whole, unsigned char* block, std::size_t blockSize, struct stat& info,
                        bool& known, bool everyEntryStated) {
    whole.Entries.clear();
    whole.Names.clear();
    known = fstat(fd, &info) == 0;
    for (;;) {
        const long got = getdents64(fd, block, blockSize);
        if (got <= 0) break;  // the end, or an error that ends the listing as readdir's does
        for (long at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const dirent64*>(block + at);
            AddNameAndKind(whole, fd, info.st_dev, entry->d_name, entry->d_type, everyEntryStated);
            at += entry->d_reclen;
        }
    }
    SortListing(whole);
}

bool SearchDelivers(const Listing& whole, const ListingEntry& entry, std::string_view mask,
                    std::uint8_t attributes) {
    if ((entry.Attribute & AttrHidden) != 0 && (attributes & AttrHidden) == 0) return false;
    if ((entry.Attribute & AttrDirectory) != 0 && (attributes & AttrDirectory) == 0) return false;
    const std::string_view name(whole.Names.data() + entry.NameOffset, entry.NameLength);
    return MatchesDosMask(mask, name);
}

}  // namespace gx
