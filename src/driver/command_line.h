#pragma once
// The command line: options, mask and match string read from the command tail, with
// quoted texts and #nnn character codes. Fills SearchSettings and MatchTable.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/bounded_string.h"

namespace gx {

/// The most parameters read: the 16-bit parameter index must be able to step one past
/// the last without overflowing. Words beyond it are not seen.
inline constexpr std::int16_t MaxParameters = 32766;

/// The number of words of the command tail, words being runs of bytes above 32.
std::int16_t ParamCount();
/// Word n (from 1) of the command tail; empty when there is none.
Text ParamStr(std::int16_t n);

/// Word n of text, words separated by blanks and tabs only; position receives the
/// position (from 1) of its first byte, 0 when there is no word n.
Text TailWord(std::string_view text, std::int16_t n, std::size_t& position);
/// The quoted text that begins in word index of the tail; index moves to the word
/// in which it ends. found is false when the tail has no such word.
Text QuotedParameter(std::int16_t& index, bool& found);
/// The longest match string: a DOS string's 255 bytes.
inline constexpr std::size_t MatchStringLimit = 255;
/// The longest mask without /U: a DOS string's 255 bytes (its parts are then cut to 64).
inline constexpr std::size_t MaskLimit = 255;
/// The longest mask with /U: the longest path the host can name (its PATH_MAX).
inline constexpr std::size_t HostMaskLimit = 4096;

/// A parameter as read, after its quotes and codes: its bytes as far as a host path
/// holds them, and its whole length, so that a value too long for its use is refused
/// rather than cut into another one.
struct ParameterValue {
    HostPathText Bytes;      ///< the first bytes of the value, all of them when they fit
    std::size_t Length = 0;  ///< the length of the whole value
    bool HasDot = false;     ///< a '.' anywhere in the whole value
};

/// Advances index to the next parameter and delivers it into out; at the last
/// parameter neither changes.
void NextParameter(std::int16_t& index, bool quotes, bool decode, ParameterValue& out);
/// text with every # and 1 to 4 digits turned into one byte (the number mod 256).
Text DecodeCharCodes(const Text& text, bool decode);

/// What can be wrong with a command line.
enum class CommandLineProblem : std::uint8_t {
    None,
    UnrecognizedOption,    ///< an option letter GX does not know
    NoMaskAfterOption,     ///< /M as the last parameter
    SecondMask,            ///< more than one file mask
    SecondMatchString,     ///< more than one match string
    MatchStringTooLong,    ///< a match string over MatchStringLimit bytes
    MaskTooLong,           ///< a mask over MaskLimit bytes, without /U
    HostMaskTooLong,       ///< a mask over HostMaskLimit bytes, with /U
    RegexNotBuiltIn,       ///< /R, in a build without the regular-expression library
    BadPattern,            ///< /R with a match string that does not compile
};

/// What the command line asks for, when it is not a search.
enum class CommandLineRequest : std::uint8_t {
    Search,
    Help,     ///< --help, -h, /h, -? or /? (in any case): the usage text
    Version,  ///< --version (in any case): the title and the notice
};

/// What ParseCommandLine found wrong, or asked for. Plain record.
struct CommandLineError {
    CommandLineProblem Problem = CommandLineProblem::None;
    Text Option;  ///< the option as typed, for the two option problems
    CommandLineRequest Request = CommandLineRequest::Search;  ///< with Problem None
    Text Detail{};           ///< BadPattern: the library's words
    std::size_t Offset = 0;  ///< BadPattern: where in the match string, in bytes from 0
};

/// Reads the whole command line into SearchSettings and MatchTable; stops at the
/// first error, which it returns (Problem None when there is none). A value's length
/// is that of its bytes after quotes and codes; the mask's is checked once every
/// parameter is read, since a /U after it sets its limit. A help or version
/// word, met in turn among the parameters, stops the reading there too: Request says
/// which text is asked for, and the settings are not to be used. With /R, wherever it
/// stands, a value with a dot is the match string once a mask is given (the first such
/// value, or /M's), and the match string is compiled into MatchPattern unless it is a
/// plain literal, which is searched as a fixed string.
[[nodiscard]] CommandLineError ParseCommandLine();

}  // namespace gx
