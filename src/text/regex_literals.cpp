#include "text/regex_literals.h"

#include <array>

namespace gx {

namespace {

// Printable ASCII that stands for itself outside a class.
bool PlainCharacter(unsigned char c) {
    if (c >= '0' && c <= '9') return true;
    if ((c | 0x20u) >= 'a' && (c | 0x20u) <= 'z') return true;
    return std::string_view(" !\"#%&',-/:;<=>@_`~").find(static_cast<char>(c)) != std::string_view::npos;
}

// Escapes that match one character of a class, or none (an assertion): they take no
// argument, and hold no literal.
bool BareEscape(unsigned char c) {
    return c != 0 && std::string_view("bBdDwWsShHvVNRXAzZGKnrtfea").find(static_cast<char>(c)) != std::string_view::npos;
}

// Group openings after "(?" whose contents are read as a group's: non-capturing,
// lookarounds, atomic, named. Any other (options, comments, conditions, recursion)
// stops the reading.
bool PlainGroupOpening(std::string_view rest) {
    if (rest.empty()) return false;
    switch (rest[0]) {
        case ':': case '=': case '!': case '>': case '\'': return true;
        case '<': return rest.size() > 1;  // lookbehind or a name
        case 'P': return rest.size() > 1 && rest[1] == '<';
        default: return false;
    }
}

// The reading of one pattern, left to right.
class LiteralReader {
public:
    explicit LiteralReader(std::string_view pattern) : P(pattern) {}

    RequiredLiterals Read() {
        RequiredLiterals found;
        if (!Readable()) return {};
        while (At < P.size()) {
            const auto c = static_cast<unsigned char>(P[At]);
            if (c == '|') {
                if (!EndAlternative(found)) return {};
                ++At;
                continue;
            }
            if (!Step(c)) return {};
        }
        if (!EndAlternative(found)) return {};
        return found;
    }

private:
    // Quoting, comments and verbs change how the text after them reads; the reading
    // keeps clear of them wherever they stand.
    bool Readable() const {
        for (std::size_t i = 0; i + 1 < P.size(); ++i) {
            if (P[i] == '\\') {
                const char n = P[i + 1];
                if (n == 'Q' || n == 'E' || n == 'c') return false;
                ++i;
                continue;
            }
            if (P[i] == '(' && P[i + 1] == '*') return false;
            if (P[i] == '(' && P[i + 1] == '?' && !PlainGroupOpening(P.substr(i + 2))) return false;
        }
        return true;
    }

    // Reads what stands at At; false stops the reading.
    bool Step(unsigned char c) {
        if (PlainCharacter(c)) {
            Append(c);
            ++At;
            return true;
        }
        if (c >= 128) {
            EndRun();  // a byte of a character beyond ASCII: no literal is given of it
            ++At;
            return true;
        }
        switch (c) {
            case '\\': return Escape();
            case '[': EndRun(); return SkipClass();
            case '(': EndRun(); return SkipGroup();
            case '?': case '*': case '+': ++At; return Quantified();
            case '{': return Repeat();
            case '.': case '^': case '$': EndRun(); ++At; return true;
            default: return false;  // ')' alone, ']', '}', control bytes
        }
    }

    bool Escape() {
        if (At + 1 >= P.size()) return false;
        const auto n = static_cast<unsigned char>(P[At + 1]);
        At += 2;
        const bool alphanumeric = (n >= '0' && n <= '9') || ((n | 0x20u) >= 'a' && (n | 0x20u) <= 'z');
        if (n < 128 && n >= ' ' && n != 127 && !alphanumeric) {
            Append(n);  // escaped punctuation stands for itself
            return true;
        }
        if (n < 128 && BareEscape(n) && !(n == 'N' && At < P.size() && P[At] == '{')) {
            EndRun();
            return true;
        }
        return false;  // escapes with arguments, back references, anything else
    }

    // After a quantifier: its item, the last character of the run, may be absent or
    // repeated, so the run ends before it; a lazy or possessive mark follows it.
    bool Quantified() {
        if (RunLength != 0) --RunLength;
        EndRun();
        if (At < P.size() && (P[At] == '?' || P[At] == '+')) ++At;
        return true;
    }

    // A counted repeat {n}, {n,}, {n,m} or {,m}; a brace that is none stops the reading.
    bool Repeat() {
        std::size_t i = At + 1;
        bool digits = false;
        bool comma = false;
        for (; i < P.size() && P[i] != '}'; ++i) {
            if (P[i] >= '0' && P[i] <= '9') {
                digits = true;
            } else if (P[i] == ',' && !comma) {
                comma = true;
            } else {
                return false;
            }
        }
        if (i >= P.size() || !digits) return false;
        At = i + 1;
        return Quantified();
    }

    // A class, from its '[' to its ']': it holds no literal.
    bool SkipClass() {
        std::size_t i = At + 1;
        if (i < P.size() && P[i] == '^') ++i;
        if (i < P.size() && P[i] == ']') ++i;
        for (; i < P.size(); ++i) {
            if (P[i] == '\\') {
                ++i;
                continue;
            }
            if (P[i] == '[' && i + 1 < P.size() && P[i + 1] == ':') {
                const std::size_t close = P.find(":]", i + 2);
                if (close == std::string_view::npos) return false;
                i = close + 1;
                continue;
            }
            if (P[i] == ']') {
                At = i + 1;
                return true;
            }
        }
        return false;
    }

    // A group, from its '(' to the ')' that closes it: its alternatives may be any.
    bool SkipGroup() {
        int depth = 0;
        while (At < P.size()) {
            const char c = P[At];
            if (c == '\\') {
                At += 2;
                continue;
            }
            if (c == '[') {
                if (!SkipClass()) return false;
                continue;
            }
            ++At;
            if (c == '(') ++depth;
            if (c == ')' && --depth == 0) return true;
        }
        return false;
    }

    void Append(unsigned char c) {
        if (RunLength < Run.size()) Run[RunLength++] = c;
    }

    // The run so far is a candidate for its alternative's literal: the longest is kept.
    void EndRun() {
        if (RunLength > BestLength) {
            Best = Run;
            BestLength = RunLength;
        }
        RunLength = 0;
    }

    // The alternative ends: its literal joins those found; false when it has none.
    bool EndAlternative(RequiredLiterals& found) {
        EndRun();
        if (BestLength == 0 || found.Count == RequiredLiterals::Most) return false;
        const std::size_t kept = BestLength < RequiredLiterals::Longest ? BestLength : RequiredLiterals::Longest;
        for (std::size_t i = 0; i < kept; ++i) found.Bytes[found.Count][i] = Best[i];
        found.Lengths[found.Count] = static_cast<std::uint8_t>(kept);
        ++found.Count;
        BestLength = 0;
        return true;
    }

    std::string_view P;
    std::size_t At = 0;
    std::array<unsigned char, 256> Run{};
    std::size_t RunLength = 0;
    std::array<unsigned char, 256> Best{};
    std::size_t BestLength = 0;
};

}  // namespace

RequiredLiterals FindRequiredLiterals(std::string_view pattern) {
    if (pattern.size() > 255) return {};
    return LiteralReader(pattern).Read();
}

}  // namespace gx
