// The environment, the program's path, the version, the clock and the current drive
// and directory on a POSIX host.
//
// - The current drive is C (3). The current directory of C: is the working directory in
//   DOS form (/home/ann/docs is C:\home\ann\docs); every other drive has no current
//   directory. A working directory that cannot be had says why: 3 when it was removed
//   (or lies outside this process's root), 5 when a directory above it may not be read,
//   30 when its path is longer than the host's 4096 bytes.
// - The environment is the host's. PATH is shown in DOS form: each ':'-separated
//   element converted as a path, empty elements kept empty, elements that cannot be
//   written in DOS form (holding '\' or ';') left empty, joined with ';'. Its elements
//   are read from that DOS form whole, which can run past the 255 characters a value
//   is cut to.

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/posix/posix_dos.h"
#include "platform/posix/posix_dos_paths.h"

namespace gx {

namespace {

constexpr std::size_t VariableNameLimit = 31;  // DOS cuts a variable name to this

// One element of PATH's host value in DOS form; empty for one that a DOS path
// cannot write (it holds '\\' or ';').
Text DosPathElement(std::string_view element) {
    if (element.find_first_of("\\;") != std::string_view::npos) return Text();
    return DosPathOf(element);
}

// PATH's host value in DOS form, whole, made in result; no element holds a ';', so the
// DOS form splits at ';' into the elements the host value has.
const std::string& DosSearchPath(std::string_view value, std::string& result) {
    result.clear();
    std::size_t start = 0;
    while (start <= value.size()) {
        std::size_t end = value.find(':', start);
        if (end == std::string_view::npos) end = value.size();
        if (start != 0) result.push_back(';');
        result.append(DosPathElement(value.substr(start, end - start)).View());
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
    if (std::strcmp(name, "PATH") == 0) return Text(DosSearchPath(value, SearchPathScratch));
    return Text(std::string_view(value));
}

bool PosixDosHost::SearchPathElement(std::uint16_t n, Text& element) {
    const char* value = std::getenv("PATH");
    if (value == nullptr) return false;
    return SearchPathElementOf(DosSearchPath(value, SearchPathScratch), n, element);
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
    return CurrentDirectoryStatus(drive, directory) == 0;
}

std::uint16_t PosixDosHost::CurrentDirectoryStatus(std::uint8_t drive, Text& directory) {
    if (drive != 0 && drive != DriveC) return DosPathNotFound;
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd) == nullptr) {
        // A working directory that was removed is a path that is no longer there.
        return errno == ENOENT ? DosPathNotFound : DosErrorOf(errno);
    }
    if (cwd[0] != '/') return DosPathNotFound;  // out of reach of this process's root
    directory = DosPathOf(cwd);
    return 0;
}

}  // namespace gx
