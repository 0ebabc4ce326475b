// DOS paths to host paths on a POSIX host.
//
// - Drive C: is the host's file tree and C:\ is /. Drive letters count in either case;
//   every other drive names nothing: a search on it gives 3, no file exists on it and an
//   open gives 3.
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
// - Host errors as DOS error codes: no such entry 2, a directory missing on the way 3,
//   too many open files 4, access denied or a directory 5, bad handle 6, anything else
//   30 (read fault).

#include "platform/posix/posix_dos_paths.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/posix/posix_dos.h"

namespace gx {

namespace {

constexpr std::size_t RememberedLimit = 4096;  // folded directories kept before starting over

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

}  // namespace

// remembered = typed with the longest remembered directory spelling put in.
void HostPaths::WithRememberedSpelling(const std::string& typed, std::string& remembered) const {
    remembered = typed;
    if (RememberedSpellings.empty()) return;
    std::size_t end = typed.size();
    if (end > LongestRemembered) {  // no longer prefix can be a key
        end = LongestRemembered;
        while (end > 1 && typed[end] != '/') --end;
    }
    while (end > 1) {
        const auto found = RememberedSpellings.find(std::string_view(typed).substr(0, end));
        if (found != RememberedSpellings.end()) {
            remembered.assign(found->second);
            remembered.append(typed, end, std::string::npos);
            return;
        }
        end = typed.rfind('/', end - 1);
        if (end == std::string::npos || end == 0) return;
    }
}

// Reads directory's names into the kept fold listing unless it holds them already.
bool HostPaths::LoadFoldListing(const std::string& directory) {
    struct stat info {};
    if (stat(directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
    FoldListing& fold = LastFoldListing;
    if (fold.Settled && fold.Directory == directory && fold.Stamp.Unchanged(info)) return true;
    fold.Directory.clear();
    fold.Names.clear();
    DIR* dir = opendir(directory.c_str());
    if (dir == nullptr) return false;
    while (const dirent* entry = readdir(dir)) fold.Names.emplace_back(entry->d_name);
    closedir(dir);
    std::sort(fold.Names.begin(), fold.Names.end());
    fold.Directory = directory;
    fold.Stamp = DirectoryStamp::Of(info);
    fold.Settled = fold.Stamp.SettledNow();
    return true;
}

// The first name in directory, in byte order, equal to name ignoring ASCII case.
bool HostPaths::FindFoldedName(const std::string& directory, std::string_view name, std::string& found) {
    if (!LoadFoldListing(directory)) return false;
    for (const std::string& candidate : LastFoldListing.Names) {
        if (EqualIgnoringAsciiCase(candidate, name)) {
            found = candidate;
            return true;
        }
    }
    return false;
}

// Remembers that the directory written as key is spelt host on this host.
void HostPaths::RememberSpelling(std::string_view key, const std::string& host) {
    if (RememberedSpellings.size() >= RememberedLimit) {
        RememberedSpellings.clear();
        LongestRemembered = 0;
    }
    RememberedSpellings.insert_or_assign(std::string(key), host);
    LongestRemembered = std::max(LongestRemembered, key.size());
}

// Looks up every name of typed in turn: exact first, else folded. folded gets the
// host path (names that could not be found kept as written). Spellings of directories
// that needed folding are remembered; the last name counts as one when
// lastIsDirectory. 0 when every name was
// found or the host stopped the lookup itself; DosPathNotFound when a directory on the
// way is missing; DosFileNotFound when only the last name is.
std::uint16_t HostPaths::LookUpFolded(const std::string& typed, std::string& folded, bool lastIsDirectory) {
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

std::string_view UpToNul(std::string_view text) {
    const std::size_t nul = text.find('\0');
    return nul == std::string_view::npos ? text : text.substr(0, nul);
}

HostTry HostPaths::TryOnHost(std::string_view dos, bool namesDirectory, HostAttempt attempt) {
    HostTry result;
    if (const std::uint16_t error = TypedHostPath(dos, TypedPath)) {
        result.Error = error;
        return result;
    }
    result.AsWritten = TypedPath;
    WithRememberedSpelling(TypedPath, RememberedPath);
    int error = attempt(RememberedPath.c_str());
    result.Tried = RememberedPath;
    if (error == 0) return result;
    if (error == ENOENT || error == ENOTDIR) {
        if (const std::uint16_t missing = LookUpFolded(TypedPath, FoldedPath, namesDirectory)) {
            result.Error = missing;
            return result;
        }
        if (FoldedPath != RememberedPath) {
            error = attempt(FoldedPath.c_str());
            result.Tried = FoldedPath;
            if (error == 0) return result;
        }
    }
    result.Error = DosErrorOf(error);
    return result;
}

std::uint16_t HostPathAsWritten(std::string_view dos, std::string& typed) { return TypedHostPath(dos, typed); }

bool AbsoluteHostPathAsWritten(std::string_view dos, std::string& typed) {
    dos = UpToNul(dos);
    const std::size_t drive = dos.size() >= 2 && dos[1] == ':' ? 2 : 0;
    if (dos.size() <= drive || dos[drive] != '\\') return false;
    return TypedHostPath(dos, typed) == 0;
}

std::string HostPaths::HostPathOf(std::string_view dosPath) {
    if (TypedHostPath(dosPath, TypedPath) != 0) return std::string();
    WithRememberedSpelling(TypedPath, RememberedPath);
    struct stat info {};
    if (lstat(RememberedPath.c_str(), &info) == 0) return RememberedPath;
    LookUpFolded(TypedPath, FoldedPath, false);
    return FoldedPath;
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

}  // namespace gx
