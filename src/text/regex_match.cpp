// Regular expressions on PCRE2 with its JIT: Perl's syntax, limits that bound a
// pattern that backtracks without end, and character tables of our own, which is how
// the default mode's upper-case rule becomes the library's case rule.
#include "text/regex_match.h"

#include <cstring>

#include "text/match_engine.h"

#if defined(GX_WITH_PCRE2)
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#endif

namespace gx {

namespace {

// Characters with a meaning of their own in the pattern syntax.
constexpr std::string_view SpecialCharacters = "\\^$.[]|()?*+{}";

}  // namespace

bool IsPlainLiteral(std::string_view pattern) {
    return pattern.find_first_of(SpecialCharacters) == std::string_view::npos;
}

void LinePattern::Clear() {
#if defined(GX_WITH_PCRE2)
    if (Code != nullptr) pcre2_code_free(static_cast<pcre2_code*>(Code));
#endif
    Code = nullptr;
    Jit = false;
    UpperCaseLines = false;
    Needed = RequiredBytes{};
    NeededText = RequiredLiterals{};
}

LinePattern::~LinePattern() { Clear(); }

#if !defined(GX_WITH_PCRE2)

bool RegexBuiltIn() { return false; }

RegexError CompileLinePattern(LinePattern& out, std::string_view, bool, bool) {
    out.Clear();
    return RegexError{RegexProblem::NotBuiltIn, Text(), 0};
}

LineMatcher::~LineMatcher() = default;

bool LineMatcher::MakeReady() { return false; }

LineVerdict LineMatcher::Match(const LinePattern&, const unsigned char*, std::size_t) { return LineVerdict::NoMatch; }

#else

namespace {

// The layout of the library's character tables: lower case, other case, the class
// bitmaps, the character types.
constexpr std::size_t LowerCaseAt = 0;
constexpr std::size_t OtherCaseAt = 256;
constexpr std::size_t ClassBitsAt = 512;
constexpr std::size_t ClassCount = 10;  // space, xdigit, digit, upper, lower, word, graph, print, punct, cntrl
constexpr std::size_t TypesAt = 832;
static_assert(TypesAt + 256 == 1088, "the tables' length");

// The limits of one line's match: the library's own default for the match limit (a
// line of 100,000 bytes that backtracks without end stops within a fraction of a
// second), a depth far beyond any sound pattern, and 64 MB of heap.
constexpr std::uint32_t MatchLimit = 10'000'000;
constexpr std::uint32_t DepthLimit = 1'000'000;
constexpr std::uint32_t HeapLimitKb = 64 * 1024;
constexpr std::size_t JitStackStart = 32 * 1024;
constexpr std::size_t JitStackMost = 8 * 1024 * 1024;

using Tables = std::array<std::uint8_t, 1088>;

bool ClassBit(const Tables& t, std::size_t set, unsigned c) {
    return (t[ClassBitsAt + set * 32 + c / 8] >> (c % 8)) & 1u;
}

void SetClassBit(Tables& t, std::size_t set, unsigned c, bool on) {
    std::uint8_t& bits = t[ClassBitsAt + set * 32 + c / 8];
    const auto bit = static_cast<std::uint8_t>(1u << (c % 8));
    bits = on ? static_cast<std::uint8_t>(bits | bit) : static_cast<std::uint8_t>(bits & ~bit);
}

// Byte c is given every class and type that byte model has: a letter of code page 437
// is classed as an ASCII letter of its case is.
void ClassLike(Tables& t, unsigned c, unsigned model) {
    for (std::size_t set = 0; set < ClassCount; ++set) SetClassBit(t, set, c, ClassBit(t, set, model));
    t[TypesAt + c] = t[TypesAt + model];
}

// The tables of the default mode: ASCII as the C locale has it; bytes 128 to 255
// classed by UpperMap (a byte with another upper-case form is a lower-case letter,
// that form an upper-case one; every other byte is no letter). upperLines: the line is
// upper-cased before it is matched, so a byte's other case is its UpperChar; else
// case goes in pairs, for the inline (?i) of a case-kept search.
Tables DefaultModeTables(bool upperLines) {
    Tables t{};
    const std::uint8_t* made = pcre2_maketables(nullptr);
    if (made != nullptr) {
        std::memcpy(t.data(), made, t.size());
        pcre2_maketables_free(nullptr, made);
    }
    for (unsigned c = 128; c < 256; ++c) {
        t[LowerCaseAt + c] = t[OtherCaseAt + c] = static_cast<std::uint8_t>(c);
        for (std::size_t set = 0; set < ClassCount; ++set) SetClassBit(t, set, c, false);
        t[TypesAt + c] = 0;
    }
    // 'g' and 'G' are letters and no hex digits: the models of the two cases.
    for (unsigned c = 128; c < 256; ++c) {
        const unsigned upper = UpperMap[c];
        if (upper == c) continue;
        ClassLike(t, c, 'g');
        if (upper >= 128) ClassLike(t, upper, 'G');
    }
    if (upperLines) {
        // A line holds upper-case forms only: every byte's other case is its upper-case
        // form, and an upper-case form keeps the other case it has.
        for (unsigned c = 0; c < 256; ++c) {
            t[LowerCaseAt + c] = UpperMap[c];
            if (UpperMap[c] != c) t[OtherCaseAt + c] = UpperMap[c];
        }
        return t;
    }
    // Pairs: a lower-case byte and its upper-case form, where neither has another yet.
    for (unsigned c = 128; c < 256; ++c) {
        const unsigned upper = UpperMap[c];
        if (upper == c || t[OtherCaseAt + upper] != upper) continue;
        t[OtherCaseAt + c] = static_cast<std::uint8_t>(upper);
        t[OtherCaseAt + upper] = static_cast<std::uint8_t>(c);
        t[LowerCaseAt + upper] = static_cast<std::uint8_t>(c);
    }
    return t;
}

// The bytes a matching line must hold, from the code unit the library says every
// match holds, where its other cases are known to be bytes too.
RequiredBytes FindRequiredBytes(const pcre2_code* code, std::string_view pattern, bool hostText, bool ignoreCase,
                                bool upperLines) {
    RequiredBytes none;
    std::uint32_t matchesEmpty = 1;
    pcre2_pattern_info(code, PCRE2_INFO_MATCHEMPTY, &matchesEmpty);
    if (matchesEmpty != 0) return none;
    std::uint32_t type = 0;
    std::uint32_t unit = 0;
    pcre2_pattern_info(code, PCRE2_INFO_LASTCODETYPE, &type);
    if (type == 1) {
        pcre2_pattern_info(code, PCRE2_INFO_LASTCODEUNIT, &unit);
    } else {
        pcre2_pattern_info(code, PCRE2_INFO_FIRSTCODETYPE, &type);
        if (type != 1) return none;
        pcre2_pattern_info(code, PCRE2_INFO_FIRSTCODEUNIT, &unit);
    }
    const auto c = static_cast<unsigned char>(unit);
    if (hostText && (c == '\r' || c == '\n')) return none;  // no line of the host's text holds one
    if (upperLines) return RequiredBytes{1, {UpperChar(c), 0}, true};
    // The library does not say whether the unit is to be matched ignoring case: it may
    // be wherever case is ignored, by the options or inside the pattern.
    const bool mayIgnoreCase = ignoreCase || pattern.find("(?") != std::string_view::npos;
    if (!mayIgnoreCase) return RequiredBytes{1, {c, 0}, false};
    if (!hostText) return none;  // the pairs of the default mode are not looked for
    const bool asciiLetter = (c | 0x20u) >= 'a' && (c | 0x20u) <= 'z';
    if (!asciiLetter) return c < 128 ? RequiredBytes{1, {c, 0}, false} : none;
    // k and s have other cases beyond ASCII (the Kelvin sign, the long s).
    if ((c | 0x20u) == 'k' || (c | 0x20u) == 's') return none;
    return RequiredBytes{2, {static_cast<unsigned char>(c | 0x20u), static_cast<unsigned char>(c & ~0x20u)}, false};
}

// True when every byte whose upper-case form the caseless pattern takes for c has the
// upper-case form of c: then a line that matches holds c where the filter, comparing
// upper-case forms, looks for it. The engine compares a caseless character either
// with c and its other case or by lower-case forms (which are the upper-case ones
// here); both are asked.
bool FoldsCleanly(const Tables& t, unsigned char c) {
    const unsigned other = t[OtherCaseAt + c];
    const unsigned lower = t[LowerCaseAt + c];
    for (unsigned x = 0; x < 256; ++x) {
        const unsigned upper = UpperMap[x];
        const bool taken = upper == c || upper == other || t[LowerCaseAt + upper] == lower;
        if (taken && upper != UpperMap[c]) return false;
    }
    return true;
}

// The literals of the default mode's pattern as its lines are matched: upper-cased
// when the lines are; none where a byte's case does not fold cleanly.
RequiredLiterals DefaultModeLiterals(std::string_view pattern, bool upperLines, const Tables& t) {
    RequiredLiterals found = FindRequiredLiterals(pattern);
    if (!upperLines) return found;
    for (std::size_t i = 0; i < found.Count; ++i) {
        for (std::size_t k = 0; k < found.Lengths[i]; ++k) {
            unsigned char& c = found.Bytes[i][k];
            if (!FoldsCleanly(t, c)) return {};
            c = UpperChar(c);
        }
    }
    found.ByUpperCase = true;
    return found;
}

// The literals of a pattern for the host's own text. Ignoring case, an ASCII letter
// stands for both its ASCII cases, which the filter compares by UpperChar; k and s
// have other cases beyond ASCII (the Kelvin sign, the long s), so they give none.
RequiredLiterals HostLiterals(std::string_view pattern, bool ignoreCase) {
    RequiredLiterals found = FindRequiredLiterals(pattern);
    if (!ignoreCase) return found;
    for (std::size_t i = 0; i < found.Count; ++i) {
        for (std::size_t k = 0; k < found.Lengths[i]; ++k) {
            unsigned char& c = found.Bytes[i][k];
            const bool letter = (c | 0x20u) >= 'a' && (c | 0x20u) <= 'z';
            if (letter && ((c | 0x20u) == 'k' || (c | 0x20u) == 's')) return {};
            if (letter && UpperChar(c) != UpperChar(static_cast<unsigned char>(c ^ 0x20u))) return {};
            c = UpperChar(c);
        }
    }
    found.ByUpperCase = true;
    return found;
}

}  // namespace

bool RegexBuiltIn() { return true; }

RegexError CompileLinePattern(LinePattern& out, std::string_view pattern, bool hostText, bool ignoreCase) {
    out.Clear();
    // $ is the line's end only; the default mode's lines may hold a LF, which . matches.
    std::uint32_t options = PCRE2_DOLLAR_ENDONLY;
    if (ignoreCase) options |= PCRE2_CASELESS;
    if (hostText) {
        options |= PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF;
    } else {
        options |= PCRE2_NEVER_UTF | PCRE2_NEVER_UCP;
        out.UpperCaseLines = ignoreCase;
        out.Tables = DefaultModeTables(ignoreCase);
    }
    pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
    if (context == nullptr) return RegexError{RegexProblem::BadPattern, Text("out of memory"), 0};
    pcre2_set_newline(context, hostText ? PCRE2_NEWLINE_ANYCRLF : PCRE2_NEWLINE_CR);
    if (!hostText) pcre2_set_character_tables(context, out.Tables.data());
    int code = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* compiled = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options,
                                         &code, &offset, context);
    pcre2_compile_context_free(context);
    if (compiled == nullptr) {
        PCRE2_UCHAR message[256];
        const int length = pcre2_get_error_message(code, message, sizeof message);
        RegexError error{RegexProblem::BadPattern, Text(), offset};
        if (length > 0) error.Message.Assign(message, static_cast<std::size_t>(length));
        return error;
    }
    // Without the JIT (a processor it does not know) the interpreter runs, more slowly.
    out.Jit = pcre2_jit_compile(compiled, PCRE2_JIT_COMPLETE) == 0;
    out.Code = compiled;
    out.Needed = FindRequiredBytes(compiled, pattern, hostText, ignoreCase, out.UpperCaseLines);
    out.NeededText = hostText ? HostLiterals(pattern, ignoreCase)
                              : DefaultModeLiterals(pattern, out.UpperCaseLines, out.Tables);
    return {};
}

LineMatcher::~LineMatcher() {
    if (Data != nullptr) pcre2_match_data_free(static_cast<pcre2_match_data*>(Data));
    if (Context != nullptr) pcre2_match_context_free(static_cast<pcre2_match_context*>(Context));
    if (Stack != nullptr) pcre2_jit_stack_free(static_cast<pcre2_jit_stack*>(Stack));
}

bool LineMatcher::MakeReady() {
    if (Data != nullptr) return true;
    auto* context = pcre2_match_context_create(nullptr);
    auto* stack = pcre2_jit_stack_create(JitStackStart, JitStackMost, nullptr);
    auto* data = pcre2_match_data_create(1, nullptr);
    if (context == nullptr || data == nullptr) {
        if (context != nullptr) pcre2_match_context_free(context);
        if (stack != nullptr) pcre2_jit_stack_free(stack);
        if (data != nullptr) pcre2_match_data_free(data);
        return false;
    }
    pcre2_set_match_limit(context, MatchLimit);
    pcre2_set_depth_limit(context, DepthLimit);
    pcre2_set_heap_limit(context, HeapLimitKb);
    if (stack != nullptr) pcre2_jit_stack_assign(context, nullptr, stack);
    Context = context;
    Stack = stack;
    Data = data;
    return true;
}

LineVerdict LineMatcher::Match(const LinePattern& pattern, const unsigned char* line, std::size_t n) {
    if (!MakeReady()) return LineVerdict::TooMuchWork;
    if (pattern.UpperCaseLines) {
        if (n > Upper.size()) n = Upper.size();
        for (std::size_t i = 0; i < n; ++i) Upper[i] = UpperChar(line[i]);
        line = Upper.data();
    }
    auto* data = static_cast<pcre2_match_data*>(Data);
    // The machine code's own entry passes over checks that hold here: an empty line
    // may come without bytes, so it is given one, and under /U the code was compiled
    // to take invalid UTF-8.
    static const unsigned char Empty = 0;
    if (line == nullptr) line = &Empty;
    const auto* code = static_cast<const pcre2_code*>(pattern.Code);
    auto* context = static_cast<pcre2_match_context*>(Context);
    const int found = pattern.Jit ? pcre2_jit_match(code, line, n, 0, 0, data, context)
                                  : pcre2_match(code, line, n, 0, 0, data, context);
    if (found == PCRE2_ERROR_NOMATCH) return LineVerdict::NoMatch;
    if (found < 0) return LineVerdict::TooMuchWork;  // a limit, or memory: either way not searched
    const PCRE2_SIZE* at = pcre2_get_ovector_pointer(data);
    MatchStart = at[0];
    MatchEnd = at[1] < at[0] ? at[0] : at[1];  // \K in a lookahead can end a match before its start
    return LineVerdict::Match;
}

#endif

}  // namespace gx
