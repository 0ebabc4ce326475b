#include "text/text_helpers.h"

#include "text/match_engine.h"

namespace gx {

namespace {

// Position (from 1) of the rightmost path delimiter of path, 0 when there is none.
std::size_t LastDelimiter(std::string_view path) {
    for (std::size_t i = path.size(); i >= 1; --i)
        if (IsPathDelimiter(static_cast<unsigned char>(path[i - 1]))) return i;
    return 0;
}

// How many bytes of path its directory part takes: up to the last delimiter, a root's
// backslash kept ("\", "C:\"), any other trailing backslash left out.
std::size_t DirectoryLength(std::string_view path) {
    const std::size_t i = LastDelimiter(path);
    if (i <= 1) return i;
    if (path[i - 1] == '\\') return path[i - 2] == ':' ? i : i - 1;
    return i;
}

Text Left(const Text& s, std::size_t n) {
    Text result(s);
    result.Cut(n);
    return result;
}

}  // namespace

bool IsPathDelimiter(unsigned char c) { return c == 0 || c == ':' || c == '\\'; }

Text RepeatChar(unsigned char c, std::uint8_t n) {
    Text result;
    for (std::uint8_t i = 0; i < n; ++i) result.Append(c);
    return result;
}

Text UpperString(const Text& s) {
    Text result(s);
    for (std::size_t i = 1; i <= result.Length(); ++i) result.Set(i, UpperChar(result.At(i)));
    return result;
}

Text TrimBlanks(const Text& s) {
    std::size_t end = s.Length();
    while (end > 0 && s.At(end) <= 32) --end;
    std::size_t start = 1;
    while (start <= end && s.At(start) <= 32) ++start;
    Text result;
    if (start <= end) result.Assign(s.Bytes() + start - 1, end - start + 1);
    return result;
}

Text NumberText(std::int32_t n) {
    char digits[12];
    int count = 0;
    // Work on the magnitude in 64 bits so that the most negative value has one.
    std::int64_t magnitude = n < 0 ? -static_cast<std::int64_t>(n) : n;
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    Text result;
    if (n < 0) result.Append('-');
    while (count > 0) result.Append(static_cast<unsigned char>(digits[--count]));
    return result;
}

PathText NamePart(const Text& path) { return PathText(path.View().substr(LastDelimiter(path.View()))); }

Text DirectoryPart(const Text& path) { return Left(path, DirectoryLength(path.View())); }

HostPathText HostNamePart(std::string_view path) { return HostPathText(path.substr(LastDelimiter(path))); }

HostPathText HostDirectoryPart(std::string_view path) { return HostPathText(path.substr(0, DirectoryLength(path))); }

Text AddBackslash(const Text& path) {
    if (path.Empty() || IsPathDelimiter(path.At(path.Length()))) return path;
    Text result(path);
    result.Append('\\');
    return result;
}

namespace {

// Where name's extension begins, just after its last '.'; npos without a '.', or when a
// backslash follows it within 64 bytes, which makes it a directory's.
std::size_t ExtensionStart(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return std::string_view::npos;
    if (name.substr(dot + 1, 64).find('\\') != std::string_view::npos) return std::string_view::npos;
    return dot + 1;
}

}  // namespace

bool HasExtension(const Text& name, std::size_t& dotPosition) {
    const std::size_t dot = name.View().rfind('.');
    dotPosition = dot == std::string_view::npos ? 0 : dot + 1;  // counted from 1
    return ExtensionStart(name.View()) != std::string_view::npos;
}

std::string_view ExtensionView(std::string_view name, bool whole) {
    const std::size_t start = ExtensionStart(name);
    if (start == std::string_view::npos) return {};
    const std::string_view after = name.substr(start);
    return whole ? after : after.substr(0, 3);
}

Text ExtensionPart(const Text& name) { return Text(ExtensionView(name.View(), false)); }

Text WholeExtensionPart(const Text& name) { return Text(ExtensionView(name.View(), true)); }

}  // namespace gx
