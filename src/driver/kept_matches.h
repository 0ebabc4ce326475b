#pragma once
// The matches the screen has shown under /U, kept for laying the list window out again
// (a resize) and for what is written when GX ends: the last KeptMatchLimit of them, in
// memory set aside at the first match and never more. An older match makes room for
// the newest; how many were let go is counted.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/bounded_string.h"

namespace gx {

/// The most matches kept.
inline constexpr std::size_t KeptMatchLimit = 10000;

/// One match as the list window shows it.
struct KeptMatch {
    std::size_t NameSlot = 0;  ///< where its file's name is kept
    std::int32_t Line = 0;     ///< its line number
    Text Shown;                ///< what its text rows show
    std::uint8_t MarkFrom = 0;  ///< the bytes of Shown that matched: [MarkFrom, MarkTo)
    std::uint8_t MarkTo = 0;
    bool Openable = true;        ///< its file can be opened by name (not standard input)
};

/// The last KeptMatchLimit matches shown, oldest first.
class KeptMatches {
public:
    /// Keeps a match on line of the file name, whose path the report writes as path
    /// (the file before, or a new one).
    void Add(std::string_view name, std::string_view path, std::int32_t line, const Text& shown,
             std::uint8_t markFrom, std::uint8_t markTo);
    /// True when the match kept last is of the file name (then Add needs no path).
    bool SameFileAsLast(std::string_view name) const {
        return HasName && Names[(NextName + KeptMatchLimit - 1) % KeptMatchLimit] == name;
    }
    /// The match kept last cannot be opened by its name (it is of standard input).
    void MarkLastUnopenable() { Ring[(First + Size + KeptMatchLimit - 1) % KeptMatchLimit].Openable = false; }
    /// How many are kept.
    std::size_t Count() const { return Size; }
    /// How many were let go to make room.
    std::uint64_t LetGo() const { return Dropped; }
    /// The kept match i, 0 the oldest.
    const KeptMatch& At(std::size_t i) const { return Ring[(First + i) % KeptMatchLimit]; }
    /// The name of the file of match.
    std::string_view NameOf(const KeptMatch& match) const { return Names[match.NameSlot]; }
    /// The path of the file of match as the report writes it.
    std::string_view PathOf(const KeptMatch& match) const { return Paths[match.NameSlot]; }

private:
    std::vector<KeptMatch> Ring;     // KeptMatchLimit slots once the first match comes
    std::vector<std::string> Names;  // as many: every kept match's file has one
    std::vector<std::string> Paths;  // the same files' paths as the report writes them
    std::size_t First = 0;
    std::size_t Size = 0;
    std::size_t NextName = 0;  // the slot the next new name takes
    std::uint64_t Dropped = 0;
    bool HasName = false;  // a name was kept (in the slot before NextName)
};

}  // namespace gx
