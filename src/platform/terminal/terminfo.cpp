// The compiled terminfo format: a header of six little-endian 16-bit counts, the
// terminal's names, one byte per boolean, a pad byte to an even offset, the numbers
// (16-bit, or 32-bit in the newer format), 16-bit offsets of the strings, and the
// string table. Only the standard capabilities are looked at; the extended part that
// may follow the string table is not needed.
#include "platform/terminal/terminfo.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace gx {
namespace {

constexpr int ClassicMagic = 0432;    // numbers are 16 bits
constexpr int WideNumberMagic = 01036;  // numbers are 32 bits
constexpr std::size_t HeaderSize = 12;
constexpr std::size_t MaxColorsIndex = 13;      // max_colors among the numbers
constexpr std::size_t CursorAddressIndex = 10;  // cursor_address among the strings
// No real entry comes near this; a file larger is not a terminfo entry.
constexpr std::size_t MaxEntrySize = 32768;
constexpr std::size_t MaxNameLength = 255;
// Character arrays rather than views: nothing to relocate, so they stay read-only data.
constexpr char SystemDirectories[][sizeof "/usr/share/terminfo"] = {"/etc/terminfo", "/lib/terminfo",
                                                                   "/usr/share/terminfo"};
constexpr char DefaultDirectory[] = "/usr/share/terminfo";

int Short(const unsigned char* p) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
}

std::int32_t Long(const unsigned char* p) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                                     (static_cast<std::uint32_t>(p[2]) << 16) |
                                     (static_cast<std::uint32_t>(p[3]) << 24));
}

// Reads the whole file at path into bytes; false when it cannot be opened or read or
// is larger than any entry.
bool ReadEntryFile(const std::string& path, std::vector<unsigned char>& bytes, std::size_t& length) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    length = 0;
    bool ok = true;
    while (length < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + length, bytes.size() - length);
        if (n == 0) break;
        if (n < 0) {
            ok = false;
            break;
        }
        length += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return ok && length <= MaxEntrySize;
}

// A name that could reach outside the database, or none at all, is not looked up.
bool UsableName(std::string_view name) {
    return !name.empty() && name.size() <= MaxNameLength && name.find('/') == std::string_view::npos &&
           name.front() != '.';
}

}  // namespace

std::vector<std::string> TerminfoDirectories(const TerminfoEnvironment& environment) {
    std::vector<std::string> directories;
    if (environment.Terminfo != nullptr && *environment.Terminfo != '\0') directories.emplace_back(environment.Terminfo);
    if (environment.Home != nullptr && *environment.Home != '\0')
        directories.push_back(std::string(environment.Home) + "/.terminfo");
    if (environment.TerminfoDirs != nullptr && *environment.TerminfoDirs != '\0') {
        const std::string_view list = environment.TerminfoDirs;
        std::size_t start = 0;
        for (;;) {
            const std::size_t colon = list.find(':', start);
            const std::string_view element = list.substr(start, colon == std::string_view::npos ? list.npos : colon - start);
            directories.emplace_back(element.empty() ? std::string_view(DefaultDirectory) : element);
            if (colon == std::string_view::npos) break;
            start = colon + 1;
        }
    }
    for (const char* system : SystemDirectories) directories.emplace_back(system);
    return directories;
}

bool ParseTerminfoEntry(const unsigned char* bytes, std::size_t length, TerminalCapabilities& capabilities) {
    if (length < HeaderSize) return false;
    const int magic = Short(bytes);
    if (magic != ClassicMagic && magic != WideNumberMagic) return false;
    const int nameSize = Short(bytes + 2);
    const int boolCount = Short(bytes + 4);
    const int numberCount = Short(bytes + 6);
    const int stringCount = Short(bytes + 8);
    const int tableSize = Short(bytes + 10);
    if (nameSize < 0 || boolCount < 0 || numberCount < 0 || stringCount < 0 || tableSize < 0) return false;

    const std::size_t numberWidth = magic == WideNumberMagic ? 4 : 2;
    std::size_t offset = HeaderSize + static_cast<std::size_t>(nameSize) + static_cast<std::size_t>(boolCount);
    offset += offset % 2;  // the numbers start at an even offset
    const std::size_t numbers = offset;
    const std::size_t strings = numbers + static_cast<std::size_t>(numberCount) * numberWidth;
    const std::size_t table = strings + static_cast<std::size_t>(stringCount) * 2;
    const std::size_t end = table + static_cast<std::size_t>(tableSize);
    if (end > length) return false;

    // Absent (-1) and cancelled (-2) numbers alike mean the terminal has no colours.
    int colors = 0;
    if (static_cast<std::size_t>(numberCount) > MaxColorsIndex) {
        const unsigned char* p = bytes + numbers + MaxColorsIndex * numberWidth;
        const std::int32_t value = numberWidth == 4 ? Long(p) : Short(p);
        if (value > 0) colors = value;
    }
    bool addressesCursor = false;
    if (static_cast<std::size_t>(stringCount) > CursorAddressIndex) {
        const int at = Short(bytes + strings + CursorAddressIndex * 2);
        if (at >= 0 && at < tableSize) {
            // A string that runs off the table is as good as none.
            const unsigned char* start = bytes + table + at;
            const unsigned char* stop = bytes + end;
            const unsigned char* p = start;
            while (p < stop && *p != 0) ++p;
            addressesCursor = p < stop && p > start;
        }
    }
    capabilities.EntryFound = true;
    capabilities.Colors = colors;
    capabilities.AddressesCursor = addressesCursor;
    return true;
}

TerminalCapabilities LookUpTerminal(std::string_view name, const std::vector<std::string>& directories) {
    TerminalCapabilities capabilities;
    if (!UsableName(name)) return capabilities;
    static constexpr char Hex[] = "0123456789abcdef";
    const auto first = static_cast<unsigned char>(name.front());
    const std::string byLetter = std::string(1, name.front()) + "/" + std::string(name);
    const std::string byCode = std::string{Hex[first >> 4], Hex[first & 15]} + "/" + std::string(name);
    std::vector<unsigned char> bytes(MaxEntrySize + 1);  // one entry read at a time
    for (const std::string& directory : directories) {
        for (const std::string* relative : {&byLetter, &byCode}) {
            std::size_t length = 0;
            if (!ReadEntryFile(directory + "/" + *relative, bytes, length)) continue;
            if (ParseTerminfoEntry(bytes.data(), length, capabilities)) return capabilities;
        }
    }
    return capabilities;
}

TerminalCapabilities CapabilitiesOfThisTerminal() {
    const char* term = std::getenv("TERM");
    if (term == nullptr) return TerminalCapabilities{};
    const TerminfoEnvironment environment{std::getenv("TERMINFO"), std::getenv("HOME"), std::getenv("TERMINFO_DIRS")};
    return LookUpTerminal(term, TerminfoDirectories(environment));
}

}  // namespace gx
