// UTF-8 decoding, simple case folding, the upper-case form of the match string, and the
// folded search against the plain reference: known pairs from each block, the lone
// bytes that must never fold, the forms of another length, and seeded texts.

#include "text/host_match.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "host_text_reference.h"
#include "text/unicode_case.h"

namespace gx {
namespace {

using namespace std::string_literals;

struct DecodeCase {
    std::string Bytes;
    char32_t Unit;
    std::size_t Length;
};

TEST(HostText, DecodesOnlyValidUtf8) {
    const DecodeCase cases[] = {
        {"A", 'A', 1},
        {"\xC3\xA9", 0xE9, 2},
        {"\xE2\x80\xA6", 0x2026, 3},
        {"\xF0\x9F\x98\x80", 0x1F600, 4},
        {"\xC0\xAF", RawUnitBase + 0xC0, 1},          // overlong
        {"\xE0\x80\xAF", RawUnitBase + 0xE0, 1},      // overlong
        {"\xED\xA0\x80", RawUnitBase + 0xED, 1},      // surrogate
        {"\xF4\x90\x80\x80", RawUnitBase + 0xF4, 1},  // above U+10FFFF
        {"\xA9", RawUnitBase + 0xA9, 1},              // continuation byte alone
        {"\xC3(", RawUnitBase + 0xC3, 1},             // lead without its continuation
        {"\xFF", RawUnitBase + 0xFF, 1},
    };
    for (const DecodeCase& c : cases) {
        const DecodedUnit d =
            DecodeUnit(reinterpret_cast<const unsigned char*>(c.Bytes.data()), c.Bytes.size(), false);
        EXPECT_EQ(static_cast<std::uint32_t>(d.Unit), static_cast<std::uint32_t>(c.Unit)) << c.Bytes;
        EXPECT_EQ(d.Length, c.Length) << c.Bytes;
        EXPECT_TRUE(reference::Decode(c.Bytes, 0) == std::make_pair(c.Unit, c.Length)) << "reference " << c.Bytes;
    }
    // Cut off by the end of the bytes: undecided, unless the bytes end there for good.
    const unsigned char cut[] = {0xE2, 0x80};
    EXPECT_EQ(DecodeUnit(cut, 2, false).Length, 0);
    EXPECT_TRUE(DecodeUnit(cut, 2, true).Unit == RawUnitBase + 0xE2);
}

TEST(HostText, FoldsBySimpleCaseFolding) {
    const std::pair<char32_t, char32_t> pairs[] = {
        {'A', 'a'},      {'z', 'z'},      {0xC9, 0xE9},    {0xDF, 0xDF},    // É é, ß stays
        {0x178, 0xFF},   {0x17F, 's'},    {0x130, 0x130},  {0x131, 0x131},  // Ÿ ÿ, ſ s, İ and ı stay
        {0x3A3, 0x3C3},  {0x3C2, 0x3C3},  {0x3C3, 0x3C3},  {0xB5, 0x3BC},   // Σ ς σ, µ μ
        {0x410, 0x430},  {0x401, 0x451},  {0x212A, 'k'},   {0x2126, 0x3C9}, // А а, Ё ё, Kelvin, Ohm
        {0x1E9E, 0xDF},  {0x1F88, 0x1F80}, {0x10400, 0x10428},              // ẞ ß, ᾈ ᾀ, Deseret
        {RawUnitBase + 0xC9, RawUnitBase + 0xC9},                          // a lone byte never folds
    };
    for (const auto& [from, to] : pairs) EXPECT_EQ(static_cast<std::uint32_t>(FoldUnit(from)), static_cast<std::uint32_t>(to)) << std::hex << static_cast<std::uint32_t>(from);
}

TEST(HostText, UpperCasesByTheSameRule) {
    const std::pair<std::string, std::string> cases[] = {
        {"straße", "STRAßE"},                   // ß has no one-letter capital
        {"σοφός ς", "ΣΟΦΌΣ Σ"},
        {"дом ёж", "ДОМ ЁЖ"},
        {"\xC5\xBF" "ı", "Sı"},                 // ſ is an s; dotless ı folds to no I
        {"µ ǆ", "Μ Ǆ"},
        {"caf\xC3\xA9 \xE9 \xC3", "CAF\xC3\x89 \xE9 \xC3"},  // lone bytes stay
    };
    for (const auto& [lower, upper] : cases) EXPECT_EQ(UpperUtf8(Text(lower)).View(), upper) << lower;
    // ɐ (2 bytes) is Ɐ (3 bytes) in upper case: what no longer fits is left out whole.
    std::string turned;
    for (int i = 0; i < 127; ++i) turned += "\xC9\x90";
    const Text upper = UpperUtf8(Text(turned));
    EXPECT_EQ(upper.Length(), 255u);
    EXPECT_EQ(upper.View().substr(0, 3), "\xE2\xB1\xAF");
    // Every character of the upper-case form folds as the character it came from.
    for (std::size_t i = 0; i < UpperPairsCount; ++i)
        EXPECT_TRUE(FoldUnit(UpperPairs[i].To) == FoldUnit(UpperPairs[i].From)) << std::hex << static_cast<std::uint32_t>(UpperPairs[i].From);
}

TEST(HostText, HoldsEveryFormOfAnotherLength) {
    // The pattern keeps the forms whose length differs from their fold's in a fixed
    // array: every such code point must fit in it, and none may take more than 3 bytes
    // where its fold takes 1 (the carry across block seams is sized by that).
    std::size_t odd = 0;
    for (std::size_t i = 0; i < FoldPairsCount; ++i) {
        unsigned char from[4], to[4];
        const std::size_t a = EncodeUtf8(FoldPairs[i].From, from);
        const std::size_t b = EncodeUtf8(FoldPairs[i].To, to);
        if (a != b) ++odd;
        EXPECT_LE(a, 3 * b) << std::hex << static_cast<std::uint32_t>(FoldPairs[i].From);
    }
    EXPECT_LE(odd, HostPattern{}.Odd.size());
}

struct MatchCase {
    std::string Text;
    std::string Match;
    bool IgnoreCase;
    std::size_t Start;  // npos: none
};

TEST(HostText, FindsFoldedMatchesAndNoFalseOnes) {
    const std::size_t none = std::string::npos;
    const MatchCase cases[] = {
        {"Caf\xC3\x89!", "caf\xC3\xA9", true, 0},
        {"x \xCF\x82 \xCE\xA3", "\xCF\x83", true, 2},      // σ finds ς first
        {"\xD0\x94\xD0\x9E\xD0\x9C", "\xD0\xB4\xD0\xBE\xD0\xBC", true, 0},
        {"'\xCF\x82': '\xCF\x83'", "a", true, none},       // no UTF-8 byte is an ASCII letter
        {"\xE1 \xC1", "a", true, none},                    // nor a code-page letter
        {"\xE1", "\xC1", true, none},                      // lone bytes keep their case
        {"\xE1", "\xE1", true, 0},
        {"\xC3\xA9", "\xC3", true, none},                  // a lone lead byte is no part of é
        {"\xC3\xA9", "\xA9", true, 1},                     // the match string's own lone byte
        {"ma\xC3\x9F", "MASS", true, none},                // ß is no ss
        {"\xE2\x84\xAA" "elvin", "kelvin", true, 0},       // the Kelvin sign, three bytes, is a k
        {"fa\xC5\xBFt", "FAST", true, 0},
        {"xxK\xE2\x84\xAA", "kk", true, 2},
        {"Kk", "kK", false, none},
        {"akK", "kK", false, 1},
        {"a\rb", "a\rb", true, none},                      // a line end never matches
        {"abc", "", true, none},
    };
    for (const MatchCase& c : cases) {
        const HostPattern p = PrepareHostPattern(Text(c.Match), c.IgnoreCase);
        const HostMatch m = FindHostMatch(reinterpret_cast<const unsigned char*>(c.Text.data()), 0,
                                          c.Text.size(), true, p);
        const std::size_t got = m.Start == NoHostMatch ? none : m.Start;
        EXPECT_EQ(got, c.Start) << c.Text << " / " << c.Match;
        EXPECT_EQ(reference::FirstOccurrence(c.Text, c.Match, c.IgnoreCase).first, c.Start)
            << "reference " << c.Text << " / " << c.Match;
    }
}

TEST(HostText, SeededSearchesMatchTheReference) {
    const std::string pieces[] = {"a", "b", "s", "S", "k", "K", "\xC5\xBF", "\xE2\x84\xAA", "\xC3\xA9",
                                  "\xC3\x89", "\xCF\x83", "\xCF\x82", "\xCE\xA3", "\xE2\x84\xA6", "\xCF\x89",
                                  "\xC3", "\xA9", "\xE2", "\xE2\x84", " ", "\xE1\xB2\x80", "\xD0\xB2", "\xC8\xBA",
                                  "\xE2\xB1\xA5"};
    std::mt19937 random(3);
    for (int round = 0; round < 3000; ++round) {
        std::string text, match;
        for (std::size_t i = random() % 120; i > 0; --i) text += pieces[random() % std::size(pieces)];
        for (std::size_t i = 1 + random() % 4; i > 0; --i) match += pieces[random() % std::size(pieces)];
        const bool ignoreCase = random() % 4 != 0;
        const HostPattern p = PrepareHostPattern(Text(match), ignoreCase);
        for (std::size_t steps : {64u, 32u, 16u, 0u}) {
            LimitHostVectorSteps(steps);
            const HostMatch m =
                FindHostMatch(reinterpret_cast<const unsigned char*>(text.data()), 0, text.size(), true, p);
            const auto [start, end] = reference::FirstOccurrence(text, match, ignoreCase);
            ASSERT_EQ(m.Start == NoHostMatch ? std::string::npos : m.Start, start) << round << " steps " << steps;
            if (start != std::string::npos) {
                ASSERT_EQ(m.End, end) << round;
            }
        }
    }
    LimitHostVectorSteps(64);
}

}  // namespace
}  // namespace gx
