#pragma once
// Inside the POSIX DOS host only: DOS paths as host paths. The searches and the files
// reach the host through HostPaths::TryOnHost, which turns the DOS path into host paths
// (see posix_dos_paths.cpp) and keeps what makes the next lookup cheaper.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/posix/posix_dos_directory_stamp.h"

namespace gx {

/// The text up to its first NUL: DOS reads a path or a name only that far.
std::string_view UpToNul(std::string_view text);

/// One try of a host call on a host path: answers 0 or the errno. Refers to the callable
/// it is made from (a lambda at the call) without copying it.
class HostAttempt {
public:
    template <typename Call>
        requires(!std::is_same_v<std::remove_cvref_t<Call>, HostAttempt> &&
                 std::is_invocable_r_v<int, const Call&, const char*>)
    HostAttempt(const Call& call)  // NOLINT: made from the lambda at the call
        : Callable(&call), Invoke([](const void* callable, const char* hostPath) -> int {
              return (*static_cast<const Call*>(callable))(hostPath);
          }) {}
    int operator()(const char* hostPath) const { return Invoke(Callable, hostPath); }

private:
    const void* Callable;
    int (*Invoke)(const void*, const char*);
};

/// A host error as the DOS error code a caller sees.
std::uint16_t DosErrorOf(int error);

/// Fills typed with the host path dos names, names as written (the working directory
/// in front of a relative one), as TryOnHost begins from; 0 or the DOS error.
std::uint16_t HostPathAsWritten(std::string_view dos, std::string& typed);

/// Fills typed with the host path dos names, names as written, when dos is absolute (a
/// drive's root or '\\' first), so that no working directory is asked; false otherwise.
bool AbsoluteHostPathAsWritten(std::string_view dos, std::string& typed);

/// What TryOnHost found. The paths lie in the HostPaths that answered, valid until its
/// next call.
struct HostTry {
    std::uint16_t Error = 0;     ///< 0 on success, else the DOS error code
    std::string_view AsWritten;  ///< the host path with names as written it began from
    std::string_view Tried;      ///< the host path tried last: the one it succeeded on, when it did
};

/// The host paths of DOS paths, with what their lookups keep for later: the spellings
/// of directories that needed folding, and the last directory listing read to fold.
class HostPaths {
public:
    /// Runs attempt on the host path dos names: first as written with remembered
    /// spellings put in, then, if that names nothing, with every name looked up ignoring
    /// case. namesDirectory tells that the path names a directory, whose spelling is then
    /// worth remembering.
    HostTry TryOnHost(std::string_view dos, bool namesDirectory, HostAttempt attempt);
    /// The host path dos names, as HostPathOf in posix_dos.h tells.
    std::string HostPathOf(std::string_view dos);

private:
    // One directory listing read for case folding, kept while the directory is unchanged.
    struct FoldListing {
        std::string Directory;           // host path it was read from; empty for none
        DirectoryStamp Stamp;            // the directory when read
        bool Settled = false;            // it was settled when read: the listing can be trusted
        std::vector<std::string> Names;  // in byte order
    };
    struct ViewHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };

    void WithRememberedSpelling(const std::string& typed, std::string& remembered) const;
    bool LoadFoldListing(const std::string& directory);
    bool FindFoldedName(const std::string& directory, std::string_view name, std::string& found);
    void RememberSpelling(std::string_view key, const std::string& host);
    std::uint16_t LookUpFolded(const std::string& typed, std::string& folded, bool lastIsDirectory);

    // A directory path as written to its host spelling, for the directories that needed
    // folding.
    std::unordered_map<std::string, std::string, ViewHash, std::equal_to<>> RememberedSpellings;
    std::size_t LongestRemembered = 0;  // the length of the longest key of RememberedSpellings
    FoldListing LastFoldListing;        // the last listing read for folding
    std::string TypedPath;              // scratch: the host path with names as written
    std::string RememberedPath;         // scratch: TypedPath with remembered spellings put in
    std::string FoldedPath;             // scratch: TypedPath with every name looked up
};

}  // namespace gx
