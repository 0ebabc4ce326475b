// The command line from an arbitrary tail: typed as DOS would keep it, or as the
// shell's words the tail is rebuilt from. ParseCommandLine must come back with a
// result or exactly one of its errors, whose message names what went wrong; every
// field stays within its maximum (a value longer is refused, not cut, and the mask's
// limit is the one of the mode the whole line asks for), the mask is upper case, the match string is upper
// case unless /C (with /U the path and mask are as typed), the shift table is the one of the match string, and the same tail
// parsed again gives the same outcome.
#include <string>
#include <vector>

#include "driver/command_line.h"
#include "driver/screen_text.h"
#include "driver/search_state.h"
#include "fuzz_input.h"
#include "platform/command_tail.h"
#include "text/match_engine.h"
#include "text/text_helpers.h"

namespace {

struct Outcome {
    bool Failed = false;
    gx::CommandLineError Error;
    std::string Message;  // the error's message, as the program writes it
    gx::SearchSettingsRecord Settings;
    gx::ShiftTable Table{};
};

bool SameSettings(const gx::SearchSettingsRecord& a, const gx::SearchSettingsRecord& b) {
    return a.MatchString == b.MatchString && a.SearchPath == b.SearchPath &&
           a.FileMask == b.FileMask && a.Subdirectories == b.Subdirectories &&
           a.IgnoreCase == b.IgnoreCase && a.ShowLines == b.ShowLines &&
           a.UseIgnoreList == b.UseIgnoreList && a.NoPause == b.NoPause && a.HostText == b.HostText &&
           a.HostMasks == b.HostMasks;
}

Outcome Parse() {
    Outcome outcome;
    gx::ResetSearchState();  // the start values; the ignore list plays no part here
    gx::MatchTable.fill(0);
    outcome.Error = gx::ParseCommandLine();
    outcome.Failed = outcome.Error.Problem != gx::CommandLineProblem::None;
    outcome.Message = std::string(gx::CommandLineErrorText(outcome.Error).View());
    // An error always has its message, and a result none.
    FUZZ_CHECK(outcome.Message.empty() != outcome.Failed);
    outcome.Settings = gx::SearchSettings;
    outcome.Table = gx::MatchTable;
    return outcome;
}

bool KnownOption(unsigned char letter) {
    const unsigned char upper = gx::UpperChar(letter);
    return upper == 'C' || upper == 'F' || upper == 'I' || upper == 'M' || upper == 'N' ||
           upper == 'R' || upper == 'S' || upper == 'U';
}

bool IsOptionText(std::string_view option) {
    return option.size() == 2 && (option[0] == '/' || option[0] == '-');
}

void CheckError(const Outcome& outcome) {
    const std::string_view message = outcome.Message;
    const std::string_view option = outcome.Error.Option.View();
    switch (outcome.Error.Problem) {
        case gx::CommandLineProblem::UnrecognizedOption:
            FUZZ_CHECK(IsOptionText(option));
            FUZZ_CHECK(!KnownOption(static_cast<unsigned char>(option[1])));
            FUZZ_CHECK(message == "Unrecognized option: " + std::string(option));
            return;
        case gx::CommandLineProblem::NoMaskAfterOption:
            // /M as the last parameter names no mask: an error of its own.
            FUZZ_CHECK(IsOptionText(option));
            FUZZ_CHECK(gx::UpperChar(static_cast<unsigned char>(option[1])) == 'M');
            FUZZ_CHECK(message == "No file mask specified after " + std::string(option));
            return;
        case gx::CommandLineProblem::SecondMask:
            FUZZ_CHECK(message == "More than one file mask specified");
            return;
        case gx::CommandLineProblem::SecondMatchString:
            FUZZ_CHECK(message == "More than one match string specified");
            return;
        case gx::CommandLineProblem::MatchStringTooLong:
            FUZZ_CHECK(message == "Match string longer than 255 characters");
            return;
        case gx::CommandLineProblem::MaskTooLong:
            FUZZ_CHECK(!outcome.Settings.HostText);
            FUZZ_CHECK(message == "File mask longer than 255 characters");
            return;
        case gx::CommandLineProblem::HostMaskTooLong:
            FUZZ_CHECK(outcome.Settings.HostText);
            FUZZ_CHECK(message == "File mask longer than 4096 characters");
            return;
        case gx::CommandLineProblem::RegexNotBuiltIn:
            FUZZ_CHECK(message == "/R is not built into this gx: install libpcre2-dev and build again");
            return;
        case gx::CommandLineProblem::BadPattern:
            FUZZ_CHECK(message.starts_with("Regular expression error at offset "));
            return;
        case gx::CommandLineProblem::None: break;
    }
    FUZZ_CHECK(false);  // called for errors only: None never comes here
}

void CheckResult(const Outcome& outcome) {
    const gx::SearchSettingsRecord& s = outcome.Settings;
    FUZZ_CHECK(s.MatchString.Length() <= gx::MatchStringLimit);
    if (s.HostText) {
        // /U takes the host's own path and mask whole, as typed.
        FUZZ_CHECK(s.SearchPath.Length() + s.FileMask.Length() <= gx::HostMaskLimit);
        // Every mask whole up to the host's limit, its slashes read as backslashes.
        for (const std::string& mask : s.HostMasks) {
            FUZZ_CHECK(mask.size() <= gx::HostMaskLimit);
            FUZZ_CHECK(mask.find('/') == std::string::npos);
        }
    } else {
        FUZZ_CHECK(s.HostMasks.empty());
        FUZZ_CHECK(s.FileMask.Length() <= 64);
        FUZZ_CHECK(s.SearchPath.Length() <= 64);
        FUZZ_CHECK(gx::UpperString(s.SearchPath) == s.SearchPath);
        FUZZ_CHECK(gx::UpperString(s.FileMask) == s.FileMask);
        // A regular expression is kept as typed: its escapes are not letters.
        if (s.IgnoreCase && !gx::MatchPattern.Ready()) FUZZ_CHECK(gx::UpperString(s.MatchString) == s.MatchString);
    }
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
        CheckError(first);
    else if (first.Error.Request == gx::CommandLineRequest::Search)
        CheckResult(first);  // a help or version word stops the reading where it stands

    const Outcome again = Parse();
    FUZZ_CHECK(again.Failed == first.Failed);
    FUZZ_CHECK(again.Error.Request == first.Error.Request);
    if (first.Failed) {
        FUZZ_CHECK(again.Error.Problem == first.Error.Problem && again.Error.Option == first.Error.Option);
        FUZZ_CHECK(again.Message == first.Message);
    } else {
        FUZZ_CHECK(SameSettings(again.Settings, first.Settings));
        FUZZ_CHECK(again.Table == first.Table);
    }
    return 0;
}
