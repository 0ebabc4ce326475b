#pragma once
// Inside the POSIX DOS host only: what its parts share. The searches and the files reach
// the host through TryOnHost, which turns the DOS path into host paths (see
// posix_dos_paths.cpp); the rest are rules both kept listings follow.

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace gx {

/// A directory unchanged for this many seconds is settled: a change within the clock's
/// grain would show in its modification time by now. A kept listing is used again only
/// for a settled directory.
inline constexpr long SettledSeconds = 2;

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

/// The host path with names as written that the last TryOnHost began from.
const std::string& LastHostPathAsWritten();
/// Fills typed with the host path dos names, names as written (the working directory
/// in front of a relative one), as TryOnHost begins from; 0 or the DOS error.
std::uint16_t HostPathAsWritten(std::string_view dos, std::string& typed);
/// The host path the last TryOnHost tried last: the one it succeeded on, when it did.
const std::string& LastHostPathTried();

/// Fills typed with the host path dos names, names as written, when dos is absolute (a
/// drive's root or '\\' first), so that no working directory is asked; false otherwise.
bool AbsoluteHostPathAsWritten(std::string_view dos, std::string& typed);

/// The open directory last listed for names and kinds, when directory (a host path
/// with names as written) is the one it was listed as; -1 when it is not.
int ListedDirectoryFd(std::string_view directory);
/// A number for the directory last listed for names and kinds, new at every listing
/// that opens one (from 1; 0 before the first).
std::uint64_t ListedDirectoryNumber();
/// The host path that directory last listed for names and kinds was opened by, when
/// directory (names as written) is the one it was listed as; nullptr when it is not.
const std::string* ListedDirectoryOpenedAs(std::string_view directory);

/// Runs attempt on the host path dos names: first as written with remembered spellings
/// put in, then, if that names nothing, with every name looked up ignoring case. 0 on
/// success, else the DOS error code. namesDirectory tells that the path names a
/// directory, whose spelling is then worth remembering.
std::uint16_t TryOnHost(std::string_view dos, bool namesDirectory, HostAttempt attempt);

}  // namespace gx
