#pragma once
// Plain references for the host text rules (/U), written from the rules alone and kept
// apart from the code they check: the whole text in memory, split one byte at a time;
// UTF-8 decoded by trying each length and encoding back; every start tried in turn.
// Shared by the unit tests and the fuzz target.

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "base/bounded_string.h"
#include "text/host_lines.h"
#include "text/unicode_case.h"

namespace gx::reference {

/// The lines of data: each ends at LF, at CR, or at CR LF; the last needs no end.
inline std::vector<std::string> SplitHostLines(const std::string& data) {
    std::vector<std::string> lines;
    std::string line;
    bool open = false;  // bytes (or nothing) after the last line end
    for (std::size_t i = 0; i < data.size(); ++i) {
        const char c = data[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            open = false;
            if (c == '\r' && i + 1 < data.size() && data[i + 1] == '\n') ++i;
            continue;
        }
        line += c;
        open = true;
    }
    if (open) lines.push_back(line);
    return lines;
}

/// The unit at s[at]: the code point of the shortest valid UTF-8 sequence there (found
/// by encoding every candidate back), else the byte itself; and its length.
inline std::pair<char32_t, std::size_t> Decode(const std::string& s, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    for (std::size_t length = 2; length <= 4; ++length) {
        if (at + length > s.size()) break;
        char32_t cp = byte(at) & (0xFF >> (length + 1));
        for (std::size_t k = 1; k < length; ++k) cp = (cp << 6) | (byte(at + k) & 0x3F);
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) continue;
        unsigned char back[4];
        if (EncodeUtf8(cp, back) != length) continue;
        if (std::string(reinterpret_cast<const char*>(back), length) == s.substr(at, length))
            return {cp, length};
    }
    const unsigned char c = byte(at);
    return {c < 0x80 ? char32_t{c} : RawUnitBase + c, 1};
}

/// The folded units of s, or its bytes as they are.
inline std::vector<char32_t> Units(const std::string& s, bool ignoreCase) {
    std::vector<char32_t> units;
    for (std::size_t at = 0; at < s.size();) {
        if (!ignoreCase) {
            units.push_back(static_cast<unsigned char>(s[at++]));
            continue;
        }
        const auto [unit, length] = Decode(s, at);
        units.push_back(FoldUnit(unit));
        at += length;
    }
    return units;
}

/// The first occurrence of match in line: [start, end), or start npos.
inline std::pair<std::size_t, std::size_t> FirstOccurrence(const std::string& line,
                                                           const std::string& match,
                                                           bool ignoreCase) {
    const std::vector<char32_t> wanted = Units(match, ignoreCase);
    if (wanted.empty() || match.find_first_of("\r\n") != std::string::npos) return {std::string::npos, 0};
    for (std::size_t start = 0; start < line.size(); ++start) {
        std::size_t at = start;
        std::size_t k = 0;
        for (; k < wanted.size() && at < line.size(); ++k) {
            char32_t unit = static_cast<unsigned char>(line[at]);
            std::size_t length = 1;
            if (ignoreCase) {
                const auto decoded = Decode(line, at);
                unit = FoldUnit(decoded.first);
                length = decoded.second;
            }
            if (unit != wanted[k]) break;
            at += length;
        }
        if (k == wanted.size()) return {start, at};
    }
    return {std::string::npos, 0};
}

/// What is shown of a matching line with its first occurrence at [start, end).
inline Text Shown(const std::string& line, std::size_t start, std::size_t end) {
    std::size_t from = static_cast<std::size_t>(ShownWindowStart(start, end));
    if (from != 0)
        while (from < start && (static_cast<unsigned char>(line[from]) & 0xC0) == 0x80) ++from;
    const std::size_t length = std::min(ShownWindowLength(from), line.size() - from);
    return ShownLineText(reinterpret_cast<const unsigned char*>(line.data()) + from, length, from != 0,
                         from + length < line.size());
}

/// One matching line: its number (from 1) and what is shown of it.
struct MatchingLine {
    std::uint32_t Number = 0;
    std::string Shown;
    bool operator==(const MatchingLine&) const = default;
};

/// What a scan of data reports: its lines and its matching lines.
struct ScanReport {
    std::uint32_t Lines = 0;
    std::vector<MatchingLine> Matches;
    bool operator==(const ScanReport&) const = default;
};

/// For test messages: the counts and each matching line, bytes escaped.
inline std::ostream& operator<<(std::ostream& out, const ScanReport& report) {
    out << report.Lines << " lines;";
    for (const MatchingLine& m : report.Matches) {
        out << " (" << m.Number << ") \"";
        for (unsigned char c : m.Shown) {
            if (c >= 32 && c < 127) {
                out << c;
            } else {
                static const char digits[] = "0123456789ABCDEF";
                out << "\\x" << digits[c >> 4] << digits[c & 15];
            }
        }
        out << "\"";
    }
    return out;
}

inline ScanReport Scan(const std::string& data, const std::string& match, bool ignoreCase) {
    ScanReport report;
    for (const std::string& line : SplitHostLines(data)) {
        ++report.Lines;
        const auto [start, end] = FirstOccurrence(line, match, ignoreCase);
        if (start != std::string::npos)
            report.Matches.push_back({report.Lines, std::string(Shown(line, start, end).View())});
    }
    return report;
}

}  // namespace gx::reference
