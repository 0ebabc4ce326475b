// The command line from an arbitrary tail: typed as DOS would keep it, or as the
// shell's words the tail is rebuilt from. ParseCommandLine must end in exactly one
// way, a result or one of its errors with exit code 1, never both; every field
// stays within its maximum, the mask is upper case, the match string is upper case
// unless /C, the shift table is the one of the match string, and the same tail parsed
// again gives the same outcome.
#include <string>
#include <vector>

#include "driver/command_line.h"
#include "driver/screen_text.h"
#include "driver/search_state.h"
#include "fuzz_stand_ins.h"
#include "fuzz_input.h"
#include "platform/command_tail.h"
#include "text/match_engine.h"
#include "text/text_helpers.h"

namespace {

using gx::fuzz::FuzzExit;

struct Outcome {
    bool Failed = false;
    FuzzExit Exit;
    gx::SearchSettingsRecord Settings;
    gx::ShiftTable Table{};
};

bool SameSettings(const gx::SearchSettingsRecord& a, const gx::SearchSettingsRecord& b) {
    return a.MatchString == b.MatchString && a.SearchPath == b.SearchPath &&
           a.FileMask == b.FileMask && a.Subdirectories == b.Subdirectories &&
           a.IgnoreCase == b.IgnoreCase && a.ShowLines == b.ShowLines &&
           a.UseIgnoreList == b.UseIgnoreList && a.NoPause == b.NoPause;
}

Outcome Parse() {
    Outcome outcome;
    gx::SetDefaults();
    gx::MatchTable.fill(0);
    gx::fuzz::ResetExitCounts();
    try {
        gx::ParseCommandLine();
    } catch (const FuzzExit& exit) {
        outcome.Failed = true;
        outcome.Exit = exit;
    }
    const gx::fuzz::ExitCounts& taken = gx::fuzz::TakenExits();
    // An error ends the parse at once through ExitWithError; a result takes no exit.
    FUZZ_CHECK(taken.RunTimeError == 0 && taken.EndProgram == 0);
    FUZZ_CHECK(taken.ExitWithError == (outcome.Failed ? 1 : 0));
    outcome.Settings = gx::SearchSettings;
    outcome.Table = gx::MatchTable;
    return outcome;
}

bool KnownOption(unsigned char letter) {
    const unsigned char upper = gx::UpperChar(letter);
    return upper == 'C' || upper == 'F' || upper == 'I' || upper == 'M' || upper == 'N' ||
           upper == 'S';
}

void CheckError(const FuzzExit& exit) {
    FUZZ_CHECK(exit.Code == 1);
    const std::string_view message = exit.Message;
    constexpr std::string_view unrecognized = "Unrecognized option: ";
    if (message.substr(0, unrecognized.size()) == unrecognized) {
        const std::string_view option = message.substr(unrecognized.size());
        FUZZ_CHECK(option.size() == 2 && (option[0] == '/' || option[0] == '-'));
        FUZZ_CHECK(!KnownOption(static_cast<unsigned char>(option[1])));
        return;
    }
    // /M as the last parameter names no mask: an error of its own.
    constexpr std::string_view noMask = "No file mask specified after ";
    if (message.substr(0, noMask.size()) == noMask) {
        const std::string_view option = message.substr(noMask.size());
        FUZZ_CHECK(option.size() == 2 && (option[0] == '/' || option[0] == '-'));
        FUZZ_CHECK(gx::UpperChar(static_cast<unsigned char>(option[1])) == 'M');
        return;
    }
    FUZZ_CHECK(message == "More than one file mask specified" ||
               message == "More than one match string specified");
}

void CheckResult(const Outcome& outcome) {
    const gx::SearchSettingsRecord& s = outcome.Settings;
    FUZZ_CHECK(s.MatchString.Length() <= 255);
    FUZZ_CHECK(s.SearchPath.Length() <= 64 && s.FileMask.Length() <= 64);
    FUZZ_CHECK(gx::UpperString(s.SearchPath) == s.SearchPath);
    FUZZ_CHECK(gx::UpperString(s.FileMask) == s.FileMask);
    if (s.IgnoreCase) FUZZ_CHECK(gx::UpperString(s.MatchString) == s.MatchString);
    if (!s.MatchString.Empty()) {
        gx::ShiftTable expected;
        gx::BuildMatchTable(s.MatchString, expected);
        FUZZ_CHECK(outcome.Table == expected);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gx::LoadCaseMap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    gx::fuzz::FuzzInput input(data, size);
    const bool asWords = (input.Byte() & 1) != 0;
    const std::string_view rest = input.Rest();
    if (asWords) {
        // The shell's words, separated by NUL bytes in the input.
        std::vector<std::string> words{"gx"};
        std::size_t from = 0;
        while (from <= rest.size() && words.size() < 200) {
            const std::size_t nul = rest.find('\0', from);
            const std::size_t to = nul == std::string_view::npos ? rest.size() : nul;
            words.emplace_back(rest.substr(from, to - from));
            from = to + 1;
        }
        std::vector<const char*> argv;
        for (const std::string& word : words) argv.push_back(word.c_str());
        gx::SetCommandTailFromWords(static_cast<int>(argv.size()), argv.data());
    } else {
        gx::SetCommandTail(rest);
    }

    const Outcome first = Parse();
    if (first.Failed)
        CheckError(first.Exit);
    else
        CheckResult(first);

    const Outcome again = Parse();
    FUZZ_CHECK(again.Failed == first.Failed);
    if (first.Failed) {
        FUZZ_CHECK(again.Exit.Code == first.Exit.Code && again.Exit.Message == first.Exit.Message);
    } else {
        FUZZ_CHECK(SameSettings(again.Settings, first.Settings));
        FUZZ_CHECK(again.Table == first.Table);
    }
    return 0;
}
