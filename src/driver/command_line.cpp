#include "driver/command_line.h"

#include <string>
#include <vector>

#include "driver/search_state.h"
#include "platform/command_tail.h"
#include "text/match_engine.h"
#include "text/regex_match.h"
#include "text/text_helpers.h"

namespace gx {

namespace {

constexpr unsigned char DoubleQuote = 34;
constexpr unsigned char SingleQuote = 39;
constexpr std::size_t MostCodeDigits = 4;  // #0065 is A; a fifth digit is a character

bool IsQuoteChar(unsigned char c) { return c == DoubleQuote || c == SingleQuote; }
bool IsBlankOrTab(unsigned char c) { return c == ' ' || c == '\t'; }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// An option is exactly two characters, the first "/" or "-".
bool IsOption(std::string_view parameter) {
    return parameter.size() == 2 && (parameter[0] == '/' || parameter[0] == '-');
}

// True when parameter, as typed, is one of words ignoring ASCII case.
template <std::size_t N>
bool IsOneOf(std::string_view parameter, const std::string_view (&words)[N]) {
    for (std::string_view word : words) {
        if (word.size() != parameter.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < word.size() && same; ++i) {
            unsigned char c = static_cast<unsigned char>(parameter[i]);
            if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 32);
            unsigned char w = static_cast<unsigned char>(word[i]);
            if (w >= 'a' && w <= 'z') w = static_cast<unsigned char>(w - 32);
            same = c == w;
        }
        if (same) return true;
    }
    return false;
}

// The words that ask for a text rather than a search, compared ignoring ASCII case.
constexpr std::string_view HelpWords[] = {"--help", "-h", "/h", "-?", "/?"};
constexpr std::string_view VersionWords[] = {"--version"};

CommandLineError AskedFor(CommandLineRequest request) {
    CommandLineError asked;
    asked.Request = request;
    return asked;
}

// Word n (from 1) of the tail, whole; empty when there is none.
std::string_view ParameterWord(std::int16_t n) {
    if (n < 1 || n > ParamCount()) return {};
    const TailSpan& word = ParameterWords()[static_cast<std::size_t>(n - 1)];
    return CommandTail().substr(word.Offset, word.Length);
}

// Hands each byte of text to put in turn; with decode, a # and the 1 to 4 digits after
// it go as the one byte of their number mod 256.
template <typename Put>
void DecodeEachByte(std::string_view text, bool decode, Put&& put) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (decode && c == '#' && i + 1 < text.size() && IsDigit(static_cast<unsigned char>(text[i + 1]))) {
            unsigned value = 0;
            std::size_t j = i + 1;
            while (j < text.size() && j - i <= MostCodeDigits && IsDigit(static_cast<unsigned char>(text[j]))) {
                value = value * 10 + static_cast<unsigned>(text[j] - '0');
                ++j;
            }
            put(static_cast<unsigned char>(value % 256));
            i = j;
        } else {
            put(c);
            ++i;
        }
    }
}

// out = text with its codes decoded, measured whole however much of it out can hold.
void SetValue(std::string_view text, bool decode, ParameterValue& out) {
    out.Bytes.Clear();
    out.Length = 0;
    out.HasDot = false;
    DecodeEachByte(text, decode, [&out](unsigned char c) {
        out.Bytes.Append(c);  // a byte past the room is dropped; Length still counts it
        ++out.Length;
        if (c == '.') out.HasDot = true;
    });
}

// What the reading of values needs to know beyond the settings.
struct ValueRule {
    bool Regex = false;          // /R stands somewhere on the command line
    bool MaskFromValue = false;  // the mask so far is a value with a dot, not /M's
};

// True when one of the tail's words is /R (either case, / or -); the word after /M is
// a mask, whatever it looks like.
bool RegexAsked() {
    for (std::int16_t n = 1; n <= ParamCount(); ++n) {
        const std::string_view word = ParameterWord(n);
        if (!IsOption(word)) continue;
        const unsigned char letter = UpperChar(static_cast<unsigned char>(word[1]));
        if (letter == 'R') return true;
        if (letter == 'M') ++n;
    }
    return false;
}

// value becomes the match string, unless there is one already or it is too long.
CommandLineError TakeMatchString(const ParameterValue& value) {
    if (!SearchSettings.MatchString.Empty()) return {CommandLineProblem::SecondMatchString, {}};
    // Cut, it would be another match string, and lines without this one would be shown.
    if (value.Length > MatchStringLimit) return {CommandLineProblem::MatchStringTooLong, {}};
    SearchSettings.MatchString = value.Bytes;
    return {};
}

// One more word spanned by a quoted text; never beyond MaxParameters, so that the
// parser's own step past the last word cannot overflow.
void StepIndex(std::int16_t& index) {
    if (index < MaxParameters) ++index;
}

// Sets the switch of letter (upper case); false when there is none of that letter.
bool TakeSwitch(unsigned char letter) {
    switch (letter) {
        case 'C': SearchSettings.IgnoreCase = false; break;
        case 'F': SearchSettings.ShowLines = false; break;
        case 'I': SearchSettings.UseIgnoreList = false; break;
        case 'N': SearchSettings.NoPause = true; break;
        case 'S': SearchSettings.Subdirectories = true; break;
        case 'U': SearchSettings.HostText = true; break;
        case 'R': SearchSettings.Regex = true; break;
        default: return false;
    }
    return true;
}

// Acts on option as typed; index stands on it, and on the mask after it for /M.
CommandLineError TakeOption(const Text& option, std::int16_t& index, ParameterValue& mask, ValueRule& rule) {
    switch (UpperChar(option.At(2))) {
        case 'M': {
            // /M as the last parameter names no mask. Taking the option's own text as
            // the mask would search for files named "/M" and quietly find nothing, so
            // a missing mask is a command-line error like the others.
            if (index >= ParamCount()) return {CommandLineProblem::NoMaskAfterOption, option};
            if (rule.MaskFromValue && SearchSettings.MatchString.Empty()) {
                // With /R, the value with a dot taken as the mask before was the pattern.
                if (const CommandLineError error = TakeMatchString(mask); error.Problem != CommandLineProblem::None)
                    return error;
            }
            rule.MaskFromValue = false;
            NextParameter(index, false, false, mask);  // taken literally; replaces any mask given before
            break;
        }
        default:
            if (!TakeSwitch(UpperChar(option.At(2)))) return {CommandLineProblem::UnrecognizedOption, option};
    }
    return {};
}

// Reads parameter index again as a value, with quotes and codes; a value with a "."
// is the mask, one without (or one that begins with a quote) the match string. The
// whole value decides which it is: a dot past what a text holds still makes a mask.
// With /R, a value with a dot after the mask is the match string: patterns hold dots.
CommandLineError TakeValue(std::int16_t& index, ParameterValue& mask, ValueRule& rule) {
    --index;
    ParameterValue value;
    NextParameter(index, true, true, value);
    if (value.HasDot && rule.Regex && mask.Length != 0) return TakeMatchString(value);
    if (value.HasDot) {
        if (mask.Length != 0) return {CommandLineProblem::SecondMask, {}};
        mask = value;
        rule.MaskFromValue = rule.Regex;
    }
    if (!value.HasDot || (value.Length != 0 && IsQuoteChar(value.Bytes.At(1)))) {
        rule.MaskFromValue = false;
        return TakeMatchString(value);
    }
    return {};
}

// Compiles the match string of /R, unless it is empty or a plain literal.
CommandLineError CompileMatchPattern() {
    if (!RegexBuiltIn()) return {CommandLineProblem::RegexNotBuiltIn, {}};
    const Text& pattern = SearchSettings.MatchString;
    if (pattern.Empty() || IsPlainLiteral(pattern.View())) return {};
    const RegexError error =
        CompileLinePattern(MatchPattern, pattern.View(), SearchSettings.HostText, SearchSettings.IgnoreCase);
    if (error.Problem == RegexProblem::None) return {};
    CommandLineError bad{CommandLineProblem::BadPattern, {}};
    bad.Detail = error.Message;
    bad.Offset = error.Offset;
    return bad;
}

// What is wrong with the mask's length, once every option is known: /U, wherever it
// stands, lifts the limit from a DOS string's to the longest path the host names.
CommandLineProblem MaskLengthProblem(const ParameterValue& mask) {
    if (SearchSettings.HostText) return mask.Length > HostMaskLimit ? CommandLineProblem::HostMaskTooLong
                                                                    : CommandLineProblem::None;
    return mask.Length > MaskLimit ? CommandLineProblem::MaskTooLong : CommandLineProblem::None;
}

}  // namespace

std::int16_t ParamCount() {
    const std::size_t count = ParameterWords().size();
    return static_cast<std::int16_t>(count < static_cast<std::size_t>(MaxParameters) ? count : MaxParameters);
}

Text ParamStr(std::int16_t n) { return Text(ParameterWord(n)); }

Text TailWord(std::string_view text, std::int16_t n, std::size_t& position) {
    position = 0;
    std::int32_t count = 0;
    bool between = true;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (IsBlankOrTab(c)) {
            between = true;
        } else if (between) {
            between = false;
            if (++count == n) {
                position = i + 1;
                break;
            }
        }
    }
    if (position == 0) return Text();
    std::size_t end = position - 1;
    while (end < text.size() && !IsBlankOrTab(static_cast<unsigned char>(text[end]))) ++end;
    return Text(text.substr(position - 1, end - (position - 1)));
}

namespace {

// The quoted text that begins in word index of the tail, whole; QuotedParameter's.
std::string_view QuotedSpan(std::int16_t& index, bool& found) {
    const std::string_view tail = CommandTail();
    std::size_t start = 0;
    TailWord(tail, index, start);
    found = start != 0;
    if (!found) return {};

    // Positions count from 1: the opening quote stands at start, the walk begins after
    // it. Each word begun on the way is one more parameter spanned by the text.
    const unsigned char quote = static_cast<unsigned char>(tail[start - 1]);
    std::size_t stop = tail.size() + 1;
    bool between = false;
    for (std::size_t i = start + 1; i <= tail.size(); ++i) {
        const auto c = static_cast<unsigned char>(tail[i - 1]);
        if (IsBlankOrTab(c)) {
            between = true;
        } else if (between) {
            between = false;
            StepIndex(index);
        }
        if (c == quote) {
            stop = i;
            break;
        }
    }
    return tail.substr(start, stop - start - 1);
}

}  // namespace

Text QuotedParameter(std::int16_t& index, bool& found) { return Text(QuotedSpan(index, found)); }

void NextParameter(std::int16_t& index, bool quotes, bool decode, ParameterValue& out) {
    if (index >= ParamCount()) return;
    ++index;
    std::string_view parameter = ParameterWord(index);
    if (quotes && !parameter.empty() && IsQuoteChar(static_cast<unsigned char>(parameter.front()))) {
        // A tail whose words split differently from the parameters (control bytes
        // between words) has no such tail word: the parameter is used as typed.
        bool found = false;
        const std::string_view quoted = QuotedSpan(index, found);
        if (found) parameter = quoted;
    }
    SetValue(parameter, decode, out);
}

Text DecodeCharCodes(const Text& text, bool decode) {
    Text result;
    DecodeEachByte(text.View(), decode, [&result](unsigned char c) { result.Append(c); });
    return result;
}

namespace {

// The parameters of the default mode, read into the settings and mask, to the first
// error or request.
CommandLineError ReadDosCommandLine(ParameterValue& mask) {
    std::int16_t index = 1;
    ValueRule rule;
    rule.Regex = RegexAsked();
    while (index <= ParamCount()) {
        const std::string_view parameter = ParameterWord(index);
        if (IsOneOf(parameter, HelpWords)) return AskedFor(CommandLineRequest::Help);
        if (IsOneOf(parameter, VersionWords)) return AskedFor(CommandLineRequest::Version);
        const CommandLineError error = IsOption(parameter) ? TakeOption(Text(parameter), index, mask, rule)
                                                           : TakeValue(index, mask, rule);
        if (error.Problem != CommandLineProblem::None) return error;
        ++index;  // at most MaxParameters + 1: every step above stays within MaxParameters
    }
    if (const CommandLineProblem problem = MaskLengthProblem(mask); problem != CommandLineProblem::None)
        return {problem, {}};
    return {};
}

// The parameter that ends the options (/U): every parameter after it is a value.
constexpr std::string_view EndOfOptions = "--";

// True when /U stands among the options: an option U before any "--", quoted texts
// passed over as the parser passes them, and the word after /M a mask.
bool HostAsked() {
    ParameterValue skipped;
    for (std::int16_t index = 1; index <= ParamCount(); ++index) {
        const std::string_view word = ParameterWord(index);
        if (word == EndOfOptions) return false;
        if (IsOption(word)) {
            const unsigned char letter = UpperChar(static_cast<unsigned char>(word[1]));
            if (letter == 'U') return true;
            if (letter == 'M') StepIndex(index);
        } else if (IsQuoteChar(static_cast<unsigned char>(word.front()))) {
            --index;
            NextParameter(index, true, false, skipped);  // onto the word where the text ends
        }
    }
    return false;
}

// One value of the /U command line, or a mask given with /M: its bytes as far as a host
// path holds them, and its whole length.
struct HostValue {
    std::string Bytes;
    std::size_t Length = 0;
    bool HasDot = false;
    bool FromOption = false;  // given with /M: always a mask
};

HostValue HostValueOf(const ParameterValue& value, bool fromOption) {
    return HostValue{std::string(value.Bytes.View()), value.Length, value.HasDot, fromOption};
}

// value as a mask of the host's tree: whole, '/' read as '\', as no host name holds one.
CommandLineError TakeHostMask(const HostValue& value) {
    if (value.Length > HostMaskLimit) return {CommandLineProblem::HostMaskTooLong, {}};
    std::string mask = value.Bytes;
    for (char& c : mask)
        if (c == '/') c = '\\';
    SearchSettings.HostMasks.push_back(std::move(mask));
    return {};
}

// The values of the /U command line in the order given. With two or more, or one beside
// a mask given with /M, the last is the match string whatever it holds and every other
// one a mask; one alone is read as the default mode reads it: a value with a dot is the
// mask, one without (or one that begins with a quote) the match string.
CommandLineError TakeHostValues(const std::vector<HostValue>& values) {
    std::size_t plain = 0;
    for (const HostValue& value : values) plain += value.FromOption ? 0 : 1;
    const bool lastIsMatch = plain >= 2 || (plain == 1 && values.size() > 1);
    std::size_t matchAt = values.size();  // none
    if (lastIsMatch) {
        for (std::size_t i = values.size(); i-- > 0;)
            if (!values[i].FromOption) {
                matchAt = i;
                break;
            }
    } else if (plain == 1) {
        const HostValue& value = values.front();
        const bool quoted = value.Length != 0 && IsQuoteChar(static_cast<unsigned char>(value.Bytes.front()));
        if (!value.HasDot || quoted) matchAt = 0;
        if (value.HasDot) {
            if (const CommandLineError error = TakeHostMask(value); error.Problem != CommandLineProblem::None)
                return error;
        }
    }
    if (matchAt != values.size()) {
        ParameterValue match;
        match.Bytes.Assign(values[matchAt].Bytes);
        match.Length = values[matchAt].Length;
        if (const CommandLineError error = TakeMatchString(match); error.Problem != CommandLineProblem::None)
            return error;
    }
    if (plain == 1 && !lastIsMatch) return {};
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i == matchAt) continue;
        if (const CommandLineError error = TakeHostMask(values[i]); error.Problem != CommandLineProblem::None)
            return error;
    }
    return {};
}

// The parameters of the /U command line: options up to "--", then the values, to the
// first error or request.
CommandLineError ReadHostCommandLine() {
    std::vector<HostValue> values;
    ParameterValue value;
    bool optionsEnded = false;
    for (std::int16_t index = 1; index <= ParamCount(); ++index) {  // at most MaxParameters + 1
        const std::string_view parameter = ParameterWord(index);
        if (!optionsEnded && parameter == EndOfOptions) {
            optionsEnded = true;
        } else if (!optionsEnded && IsOneOf(parameter, HelpWords)) {
            return AskedFor(CommandLineRequest::Help);
        } else if (!optionsEnded && IsOneOf(parameter, VersionWords)) {
            return AskedFor(CommandLineRequest::Version);
        } else if (!optionsEnded && IsOption(parameter)) {
            const unsigned char letter = UpperChar(static_cast<unsigned char>(parameter[1]));
            if (letter == 'M') {
                if (index >= ParamCount()) return {CommandLineProblem::NoMaskAfterOption, Text(parameter)};
                NextParameter(index, false, false, value);  // taken literally
                values.push_back(HostValueOf(value, true));
            } else if (!TakeSwitch(letter)) {
                return {CommandLineProblem::UnrecognizedOption, Text(parameter)};
            }
        } else {
            --index;
            NextParameter(index, true, true, value);
            values.push_back(HostValueOf(value, false));
        }
    }
    return TakeHostValues(values);
}

}  // namespace

CommandLineError ParseCommandLine() {
    ParameterValue mask;
    const CommandLineError read = HostAsked() ? ReadHostCommandLine() : ReadDosCommandLine(mask);
    if (read.Problem != CommandLineProblem::None || read.Request != CommandLineRequest::Search) return read;

    if (SearchSettings.Regex) {
        if (const CommandLineError error = CompileMatchPattern(); error.Problem != CommandLineProblem::None)
            return error;
    }

    // The host's own text is UTF-8, which the code page's case table would break: /U
    // folds case in its own search and keeps the match string as typed. A regular
    // expression is kept as typed too: its escapes (\b, \d) are not letters.
    if (SearchSettings.IgnoreCase && !SearchSettings.HostText && !MatchPattern.Ready())
        SearchSettings.MatchString = UpperString(SearchSettings.MatchString);
    if (!SearchSettings.MatchString.Empty()) BuildMatchTable(SearchSettings.MatchString, MatchTable);
    if (SearchSettings.HostText && !SearchSettings.HostMasks.empty()) {
        // The host's own paths as typed, and whole: upper-casing through the code page
        // would change the bytes of UTF-8 names, and the host finds names ignoring ASCII
        // case anyway.
        const std::string_view first = SearchSettings.HostMasks.front();
        SearchSettings.SearchPath = HostDirectoryPart(first);
        SearchSettings.FileMask = HostNamePart(first);
    } else if (mask.Length != 0) {
        const Text dosMask(mask.Bytes);  // all of it: at most MaskLimit bytes
        SearchSettings.SearchPath = PathText(UpperString(DirectoryPart(dosMask)));
        SearchSettings.FileMask = PathText(UpperString(NamePart(dosMask)));
    }
    return {};
}

}  // namespace gx
