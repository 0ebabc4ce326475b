#pragma once
// Regular expressions (/R), in Perl-compatible syntax, matched within one line as the
// mode reads lines. The pattern is compiled once and shared read-only by every thread;
// each thread matches through a LineMatcher of its own.
//
// Case follows the fixed-string search of the same mode. In the default mode, case is
// the default mode's own upper-case rule (UpperMap): the line is upper-cased byte for
// byte before it is matched, and the pattern is compiled ignoring case against
// character tables whose other case of every letter is its UpperChar, so that a byte
// matches where its upper-case form does, as the fixed-string search compares them.
// With /U, lines are UTF-8 and case is Unicode's. A byte that is no valid UTF-8 never
// matches a character, and such a line is matched like any other.
//
// Every match is bounded by a match limit, a depth limit and a heap limit: a line on
// which the pattern needs more than that is told as not searched, not as a failure.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/bounded_string.h"
#include "text/regex_literals.h"

namespace gx {

/// True when this build holds the regular-expression library.
bool RegexBuiltIn();

/// True when pattern holds no character with a meaning of its own in a regular
/// expression, so that it finds what the same text finds as a fixed string.
bool IsPlainLiteral(std::string_view pattern);

/// Why a pattern could not be prepared.
enum class RegexProblem : std::uint8_t {
    None,
    NotBuiltIn,  ///< this build has no regular-expression library
    BadPattern,  ///< the pattern does not compile: Message and Offset say why and where
};

/// What CompileLinePattern found wrong. Plain record.
struct RegexError {
    RegexProblem Problem = RegexProblem::None;
    Text Message;            ///< the library's own words
    std::size_t Offset = 0;  ///< where in the pattern, in bytes from 0
};

/// Bytes any matching line holds one of: a line that holds none cannot match. Count 0:
/// no such bytes are known, and every line goes to the engine.
struct RequiredBytes {
    std::uint8_t Count = 0;
    std::array<unsigned char, 2> Bytes{};
    bool ByUpperCase = false;  ///< default mode ignoring case: a byte counts by its UpperChar
};

/// A compiled pattern, kept where it was compiled: the compiled code points at the
/// character tables held here. Read-only while scans run.
class LinePattern {
public:
    LinePattern() = default;
    ~LinePattern();
    LinePattern(const LinePattern&) = delete;
    LinePattern& operator=(const LinePattern&) = delete;

    /// True once a pattern is compiled.
    bool Ready() const { return Code != nullptr; }
    /// True when lines are upper-cased before they are matched (default mode, case ignored).
    bool UpperLines() const { return UpperCaseLines; }
    /// The bytes a matching line must hold, for the scan's bulk path.
    const RequiredBytes& Required() const { return Needed; }
    /// Literals one of which every matching line holds, for the scan's fixed-string
    /// filter; compared by upper case where case is ignored.
    const RequiredLiterals& Literals() const { return NeededText; }
    /// Frees the pattern.
    void Clear();

private:
    friend RegexError CompileLinePattern(LinePattern&, std::string_view, bool, bool);
    friend class LineMatcher;

    void* Code = nullptr;  // the library's compiled pattern
    bool Jit = false;      // the code is compiled to machine code as well
    bool UpperCaseLines = false;
    RequiredBytes Needed;
    RequiredLiterals NeededText;
    std::array<std::uint8_t, 1088> Tables{};  // the character tables the code was compiled with
};

/// Compiles pattern into out: hostText for /U (UTF-8, Unicode case), ignoreCase unless
/// /C. Under the default mode the case rule is the UpperMap in use now.
RegexError CompileLinePattern(LinePattern& out, std::string_view pattern, bool hostText, bool ignoreCase);

/// What matching one line found.
enum class LineVerdict : std::uint8_t {
    NoMatch,
    Match,        ///< MatchStart and MatchEnd say where
    TooMuchWork,  ///< the pattern hit a limit on this line: not searched
};

/// The most bytes of a default-mode line that are matched (its line limit).
inline constexpr std::size_t UpperLineRoom = 1024;

/// One thread's matching state: the library's match data, its JIT stack and limits,
/// and the room for an upper-cased line. Made on first use; never shared.
class LineMatcher {
public:
    LineMatcher() = default;
    ~LineMatcher();
    LineMatcher(const LineMatcher&) = delete;
    LineMatcher& operator=(const LineMatcher&) = delete;

    /// Matches line[0..n) against pattern, which must be ready.
    LineVerdict Match(const LinePattern& pattern, const unsigned char* line, std::size_t n);
    /// Where the last match began, in bytes of the line.
    std::size_t MatchStart = 0;
    /// Where it ended.
    std::size_t MatchEnd = 0;

private:
    bool MakeReady();

    void* Data = nullptr;     // match data
    void* Context = nullptr;  // match context: the limits and the JIT stack
    void* Stack = nullptr;    // JIT stack
    std::array<unsigned char, UpperLineRoom> Upper{};
};

}  // namespace gx
