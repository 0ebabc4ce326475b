#include "driver/command_line.h"

#include "driver/search_state.h"
#include "platform/command_tail.h"
#include "text/match_engine.h"
#include "text/text_helpers.h"

namespace gx {

namespace {

constexpr unsigned char DoubleQuote = 34;
constexpr unsigned char SingleQuote = 39;
constexpr std::size_t MostCodeDigits = 4;  // #0065 is A; a fifth digit is a character

bool IsQuoteChar(unsigned char c) { return c == DoubleQuote || c == SingleQuote; }
bool IsBlankOrTab(unsigned char c) { return c == ' ' || c == '\t'; }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool HasDot(const Text& text) { return text.View().find('.') != std::string_view::npos; }

// An option is exactly two characters, the first "/" or "-".
bool IsOption(const Text& parameter) {
    return parameter.Length() == 2 && (parameter.At(1) == '/' || parameter.At(1) == '-');
}

// True when parameter, as typed, is one of words ignoring ASCII case.
template <std::size_t N>
bool IsOneOf(const Text& parameter, const std::string_view (&words)[N]) {
    for (std::string_view word : words) {
        if (word.size() != parameter.Length()) continue;
        bool same = true;
        for (std::size_t i = 0; i < word.size() && same; ++i) {
            unsigned char c = parameter.At(i + 1);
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

// One more word spanned by a quoted text; never beyond MaxParameters, so that the
// parser's own step past the last word cannot overflow.
void StepIndex(std::int16_t& index) {
    if (index < MaxParameters) ++index;
}

// Acts on option as typed; index stands on it, and on the mask after it for /M.
CommandLineError TakeOption(const Text& option, std::int16_t& index, Text& mask) {
    switch (UpperChar(option.At(2))) {
        case 'C': SearchSettings.IgnoreCase = false; break;
        case 'F': SearchSettings.ShowLines = false; break;
        case 'I': SearchSettings.UseIgnoreList = false; break;
        case 'N': SearchSettings.NoPause = true; break;
        case 'S': SearchSettings.Subdirectories = true; break;
        case 'U': SearchSettings.HostText = true; break;
        case 'M': {
            // /M as the last parameter names no mask. Taking the option's own text as
            // the mask would search for files named "/M" and quietly find nothing, so
            // a missing mask is a command-line error like the others.
            if (index >= ParamCount()) return {CommandLineProblem::NoMaskAfterOption, option};
            Text next;
            NextParameter(index, false, false, next);
            mask = next;  // taken literally; replaces any mask given before
            break;
        }
        default: return {CommandLineProblem::UnrecognizedOption, option};
    }
    return {};
}

// Reads parameter index again as a value, with quotes and codes; a value with a "."
// is the mask, one without (or one that begins with a quote) the match string.
CommandLineError TakeValue(std::int16_t& index, Text& mask) {
    --index;
    Text value;
    NextParameter(index, true, true, value);
    if (HasDot(value)) {
        if (!mask.Empty()) return {CommandLineProblem::SecondMask, {}};
        mask = value;
    }
    if (!HasDot(value) || (!value.Empty() && IsQuoteChar(value.At(1)))) {
        if (!SearchSettings.MatchString.Empty()) return {CommandLineProblem::SecondMatchString, {}};
        SearchSettings.MatchString = value;
    }
    return {};
}

}  // namespace

std::int16_t ParamCount() {
    const std::size_t count = ParameterWords().size();
    return static_cast<std::int16_t>(count < static_cast<std::size_t>(MaxParameters) ? count : MaxParameters);
}

Text ParamStr(std::int16_t n) {
    if (n < 1 || n > ParamCount()) return Text();
    const TailSpan& word = ParameterWords()[static_cast<std::size_t>(n - 1)];
    return Text(CommandTail().substr(word.Offset, word.Length));
}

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

Text QuotedParameter(std::int16_t& index, bool& found) {
    const std::string_view tail = CommandTail();
    std::size_t start = 0;
    TailWord(tail, index, start);
    found = start != 0;
    if (!found) return Text();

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
    return Text(tail.substr(start, stop - start - 1));
}

void NextParameter(std::int16_t& index, bool quotes, bool decode, Text& out) {
    if (index >= ParamCount()) return;
    ++index;
    Text parameter = ParamStr(index);
    if (quotes && !parameter.Empty() && IsQuoteChar(parameter.At(1))) {
        // A tail whose words split differently from the parameters (control bytes
        // between words) has no such tail word: the parameter is used as typed.
        bool found = false;
        Text quoted = QuotedParameter(index, found);
        if (found) parameter = quoted;
    }
    out = DecodeCharCodes(parameter, decode);
}

Text DecodeCharCodes(const Text& text, bool decode) {
    Text result;
    const std::size_t length = text.Length();
    std::size_t i = 1;
    while (i <= length) {
        const unsigned char c = text.At(i);
        if (decode && c == '#' && i < length && IsDigit(text.At(i + 1))) {
            unsigned value = 0;
            std::size_t j = i + 1;
            while (j <= length && j - i <= MostCodeDigits && IsDigit(text.At(j))) {
                value = value * 10 + (text.At(j) - '0');
                ++j;
            }
            result.Append(static_cast<unsigned char>(value % 256));
            i = j;
        } else {
            result.Append(c);
            ++i;
        }
    }
    return result;
}

CommandLineError ParseCommandLine() {
    std::int16_t index = 1;
    Text mask;
    while (index <= ParamCount()) {
        const Text parameter = ParamStr(index);
        if (IsOneOf(parameter, HelpWords)) return AskedFor(CommandLineRequest::Help);
        if (IsOneOf(parameter, VersionWords)) return AskedFor(CommandLineRequest::Version);
        const CommandLineError error = IsOption(parameter) ? TakeOption(parameter, index, mask)
                                                           : TakeValue(index, mask);
        if (error.Problem != CommandLineProblem::None) return error;
        ++index;  // at most MaxParameters + 1: every step above stays within MaxParameters
    }

    // The host's own text is UTF-8, which the code page's case table would break: /U
    // folds case in its own search and keeps the match string as typed.
    if (SearchSettings.IgnoreCase && !SearchSettings.HostText)
        SearchSettings.MatchString = UpperString(SearchSettings.MatchString);
    if (!SearchSettings.MatchString.Empty()) BuildMatchTable(SearchSettings.MatchString, MatchTable);
    if (!mask.Empty() && SearchSettings.HostText) {
        // The host's own paths as typed: upper-casing through the code page would change
        // the bytes of UTF-8 names, and the host finds names ignoring ASCII case anyway.
        SearchSettings.SearchPath = DirectoryPart(mask);
        SearchSettings.FileMask = NamePart(mask);
    } else if (!mask.Empty()) {
        SearchSettings.SearchPath = PathText(UpperString(DirectoryPart(mask)));
        SearchSettings.FileMask = UpperString(NamePart(mask));
    }
    return {};
}

}  // namespace gx
