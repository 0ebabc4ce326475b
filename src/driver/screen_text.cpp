/*
 * Turns what other modules report into text the user sees, and into an exit code when the run has
 * to end. Screen messages go through WriteText and WriteLine, while the help and version texts go
 * through the report writer, with each write checked. WriteProgress and ClearProgress work as a
 * pair over ProgressLine.CharCount: the first adds to the count, the second blanks that many
 * cells. The pauses draw their prompt directly on its row, blank it once a key is read and leave
 * the key in LastKey, where the summary looks for Esc.
 */
#include "driver/screen_text.h"

#include <algorithm>
#include <array>

#include "driver/directory_walk.h"
#include "driver/screen_layout.h"
#include "driver/search_state.h"
#include "platform/report/batch_report.h"
#include "platform/program.h"
#include "platform/screen/key_decoder.h"
#include "platform/screen/window_kit.h"
#include "text/text_helpers.h"
#include "text/unicode_case.h"

namespace gx {

const std::string_view CopyrightNotice = "Copyright (c) 1993-2026 The GX developers";

namespace {

// Must stay the same length as PromptBlanks, 29 characters: the blanks are written over it from
// the same column, so a longer prompt would leave its tail on the row.
constexpr std::string_view PausePrompt = "Hit any key to continue......";
constexpr std::string_view PromptBlanks = "                             ";  // as long as the prompt
// Yellow on blue on every display, even where the windows' own colours differ.
constexpr std::uint8_t PromptAttribute = 0x1E;

constexpr std::string_view UsageLines[] = {
    "Usage: GX [Options] [d:][path\\][mask] MatchString",
    "",
    "Options:",
    "   /C - Conduct a case sensitive text search",
    "   /F - Show file names only",
    "   /I - Include all file extensions in search",
    "   /S - Search all subdirectories",
    "",
    "[d:][path\\][mask]:",
    "   Perform text search only on files matching mask",
    "",
    "MatchString:",
    "   When MatchString is empty, GX reports all files matching mask.",
    "   To include spaces you must surrounded with quotes (\"\")",
    "   To find special characters include numeric of character:",
    "     #nnn - ASCII character nnn (decimal)",
};

// The help asked for with --help: every option, the environment, batch mode and the
// exit status, at most 79 columns a line.
constexpr std::string_view HelpLines[] = {
    "Usage: gx [options] [d:][path\\][mask] MatchString",
    "   or: gx /U [options] [mask ...] MatchString",
    "Search the files that fit the mask (*.* unless one is given) for the lines",
    "that hold MatchString, showing each on an 80 x 25 screen with a pause after",
    "it (any key goes on, Esc stops). Without MatchString, list the names of the",
    "files that fit. A value with a dot is the mask, any other MatchString; #nnn",
    "in either is the character of code nnn (#9 a tab, #34 a double quote).",
    "",
    "Options (also -c for /c, in either case, anywhere on the line):",
    "  /C         case-sensitive search",
    "  /F         file names and line numbers only, no pause",
    "  /I         no ignore list (GXIGNORE.DAT): every file is searched",
    "  /M mask    the next parameter is the mask, as written",
    "  /N         no pause after a match",
    "  /R         MatchString is a regular expression, as grep -P reads one",
    "  /S         search all subdirectories too",
    "  /U         the host's own text: lines ended by LF, CR or CR LF, UTF-8,",
    "             paths of any length with / or \\ between their parts; with two",
    "             values or more the last is MatchString, every other a mask",
    "  --         with /U: every parameter after it is a value, not an option",
    "  -          with /U, as a mask: standard input (also searched when no mask",
    "             is given and standard input is a pipe or a file)",
    "  --help     show this help and exit",
    "  --version  show the title and the copyright notice and exit",
    "",
    "Batch mode: when standard output is not a terminal, or TERM cannot address",
    "the cursor (TERM=dumb), no screen is drawn and no key awaited. Each match is",
    "written as path:line:text (path:line with /F, the name alone without",
    "MatchString); the summary and every message go to standard error.",
    "",
    "Environment:",
    "  GX_THREADS  threads that read files ahead: a number (1: this thread only),",
    "              or empty or all for as many as fit the processors",
    "  NO_COLOR    set and not empty: no colours",
    "  TERM        the terminal, read from its terminfo entry",
    "",
    "Exit status: in batch mode and with /U, 0 when a match was found (or a name",
    "listed), 1 when none was, 2 when a file or directory could not be read",
    "(said on standard error); on the screen without /U, 0 after every search.",
    "In either, 1 for a command-line error, 3 when the ignore list cannot be",
    "stored, 255 after Ctrl-C, and NNN after \"Runtime error NNN at PLACE.\".",
};

// "N characters", for the limits the command-line errors name.
Text LimitText(std::size_t limit) { return NumberText(static_cast<std::int32_t>(limit)) + " characters"; }

// Says that a list found was passed over, as one line naming it in full.
void ReportPassedOverList(const Text& path) {
    // The path is expanded to its full host name, so a list found through a relative directory can
    // still be told from others of the same name.
    WriteText(IgnoreFileName);
    WriteText(" at ");
    WriteText(FullHostPathName(path));
    WriteText(" cannot be read, passed over");
    WriteLine();
}

// Says which lists were passed over and that the list is missing, or ends the program
// when it cannot be stored.
void ReportIgnoreList(const IgnoreListOutcome& outcome) {
    // The lists passed over are named first, since the failure cases below end the program and
    // nothing after them would be written.
    for (const Text& path : outcome.PassedOver) ReportPassedOverList(path);
    switch (outcome.Result) {
        case IgnoreListResult::Done: return;
        case IgnoreListResult::Missing:
            WriteText(IgnoreFileName);
            WriteText(" does not exist on path... ignoring avoids");
            WriteLine();
            return;
        case IgnoreListResult::ListNotCreated:
        case IgnoreListResult::EntryNotStored:
            // Both failures share one exit code; IgnoreStoreFailureText tells them apart by
            // wording and adds the status.
            WriteText(IgnoreStoreFailureText(outcome));
            WriteLine();
            EndProgram(IgnoreStoreExitCode);
    }
}

}  // namespace

void SetDefaults() {
    // The reset comes first because it clears the shared records whole; the load then starts from
    // the default settings.
    ResetSearchState();
    LoadIgnoreListShown();
}

void LoadIgnoreListShown() { ReportIgnoreList(LoadIgnoreList()); }

void ShowUsage() {
    for (std::string_view line : UsageLines) {
        WriteText(line);
        WriteLine();
    }
    // Exit code 1 marks this as a command-line error, unlike ShowHelp, which was asked for and
    // ends with 0.
    EndProgram(1);
}

void ShowHelp() {
    // Each line's result is checked as it is written, so the first failed write ends the program
    // with its run-time error instead of going on to exit code 0.
    for (std::string_view line : HelpLines) EndIfReportFailed(ReportOutputLine(line));
    // The flush has a result of its own and must be checked before the exit: a failure that shows
    // only when pending output is written would otherwise end as a success.
    EndIfReportFailed(FlushReport());
    EndProgram(0);
}

void ShowVersion() {
    EndIfReportFailed(ReportOutputLine(ProgramTitle));
    EndIfReportFailed(ReportOutputLine(CopyrightNotice));
    EndIfReportFailed(FlushReport());
    EndProgram(0);
}

void EndIfReportFailed(const ReportWrites& writes) {
    // The host's code and the fixed place ReportWritePlace make up the run-time error. When no
    // write failed the call simply returns, so it can wrap every report write.
    if (writes.Failed()) RunTimeError(writes.Code, ReportWritePlace);
}

void ReportReaderThreads(const ReaderThreadChoice& readers) {
    if (!readers.OverLimit) return;
    // Threads appears twice on purpose: once a request is over the limit, the same number is both
    // the limit named and the count used.
    WriteText("GX_THREADS is over " + NumberText(static_cast<std::int32_t>(readers.Threads)) + "... using " +
              NumberText(static_cast<std::int32_t>(readers.Threads)) + " threads");
    WriteLine();
}

bool IsThreadSetting(std::string_view setting) {
    if (setting.empty()) return true;
    // The length is compared before the upper-cased copy is made, so "all", "All" and "ALL" pass
    // and longer words go on to the digit test.
    if (setting.size() == 3 && UpperString(Text(setting)).View() == "ALL") return true;
    // Every character must be a digit: "12" passes, while "12a", "-1" and " 4" do not. The size of
    // the number is not judged here.
    return setting.find_first_not_of("0123456789") == std::string_view::npos;
}

void EndIfNoThreadSetting(const Text& setting) {
    if (!IsThreadSetting(setting.View())) ExitWithError("GX_THREADS is not a number or all: " + setting);
}

void ExitWithError(const Text& message) {
    // Blanking first puts the cursor at the left of the row, so the message does not run on after
    // a half-shown file name.
    ClearProgress();
    WriteProgress(message + "\r\n");
    EndProgram(1);
}

Text CommandLineErrorText(const CommandLineError& error) {
    switch (error.Problem) {
        // None leaves the switch for the empty text at the end, as would a value without a case of
        // its own.
        case CommandLineProblem::None: break;
        case CommandLineProblem::UnrecognizedOption: return "Unrecognized option: " + error.Option;
        case CommandLineProblem::NoMaskAfterOption: return "No file mask specified after " + error.Option;
        case CommandLineProblem::SecondMask: return Text("More than one file mask specified");
        case CommandLineProblem::SecondMatchString: return Text("More than one match string specified");
        case CommandLineProblem::MatchStringTooLong: return "Match string longer than " + LimitText(MatchStringLimit);
        case CommandLineProblem::MaskTooLong: return "File mask longer than " + LimitText(MaskLimit);
        case CommandLineProblem::HostMaskTooLong: return "File mask longer than " + LimitText(HostMaskLimit);
        case CommandLineProblem::RegexNotBuiltIn:
            return Text("/R is not built into this gx: install libpcre2-dev and build again");
        case CommandLineProblem::BadPattern:
            return "Regular expression error at offset " + NumberText(static_cast<std::int32_t>(error.Offset)) +
                   ": " + error.Detail;
    }
    return Text();
}

std::string NotSearchedWarning(std::string_view path, std::int32_t lineNumber) {
    std::string warning(path);
    warning += ':';
    warning += NumberText(lineNumber).View();
    warning += ": not searched: the pattern needs too much work on this line";
    return warning;
}

std::string NotReadWarning(std::string_view path, std::uint16_t code) {
    std::string warning = "gx: ";
    warning += path;
    warning += ": ";
    warning += HostErrorReason(code);
    return warning;
}

void ShowNotSearchedNote() {
    const std::int32_t count = SearchTotals.LinesNotSearched;
    if (count == 0) return;
    const Text note = " " + NumberText(count) + (count == 1 ? " line not searched " : " lines not searched ");
    // The note ends in the cell just before the prompt's column, whatever its length. For a count
    // of 3 the text is 22 characters long, so it starts 22 columns left of the prompt.
    FastWrite(note, PromptRow(), PromptColumn() - static_cast<int>(note.Length()), PromptAttribute);
}

Text IgnoreStoreFailureText(const IgnoreListOutcome& outcome) {
    switch (outcome.Result) {
        case IgnoreListResult::ListNotCreated: return "Failed to load File File, status = " + NumberText(outcome.Code);
        case IgnoreListResult::EntryNotStored: return "Failed to load File list, status = " + NumberText(outcome.Code);
        // Outcomes that are no store failure give an empty text, so a caller can test the result
        // instead of the outcome.
        default: return Text();
    }
}

Text MatchStringHeader() {
    const Text& match = SearchSettings.MatchString;
    // Only /U with case ignored needs upper-casing here, because the match string is kept as typed
    // there. Without /U it is already held in upper case when case is ignored.
    const bool unicodeUpper = SearchSettings.HostText && SearchSettings.IgnoreCase;
    return "[ " + (unicodeUpper ? UpperUtf8(match) : match) + " ]";
}

void ClearProgress() {
    // With nothing counted not even a CR is written, so the cursor stays where it is and a second
    // call in a row does nothing.
    if (ProgressLine.CharCount == 0) return;
    // One write of CR, the blanks and CR; the low 8 bits are the whole count, since a
    // progress text is at most 76 characters long.
    const std::size_t blanks = ProgressLine.CharCount & 0xFF;
    // Room for two CRs and the 255 blanks the masked count can reach. A progress text of 11 cells
    // fills 13 bytes: CR, 11 blanks, CR.
    std::array<char, 2 + 255> bytes;
    bytes[0] = '\r';
    std::fill_n(bytes.begin() + 1, blanks, ' ');
    bytes[blanks + 1] = '\r';
    WriteText(std::string_view(bytes.data(), blanks + 2));
    // The count must go back to 0 with the row, or the next progress text would be added to the
    // old one and too many cells blanked.
    ProgressLine.CharCount = 0;
}

void WriteProgress(const Text& text) {
    WriteText(text);
    // Progress text written by WriteText alone is not counted here, and ClearProgress would leave
    // its cells standing unless the writer adds them itself. The sum is kept modulo 65536.
    ProgressLine.CharCount = static_cast<std::uint16_t>(ProgressLine.CharCount + text.Length());
}

namespace {

// The cells left of the prompt on its row, from the outer window's first text column.
constexpr int ProblemColumn = 3;
// One cell stays free before the prompt: with the prompt at column 48 this gives 44 cells, columns
// 3 to 46, and column 47 is left alone.
int ProblemCells() { return PromptColumn() - ProblemColumn - 1; }

}  // namespace

void ShowEditorProblem(std::string_view command) {
    std::string message = "Cannot start the editor: ";
    message += command;
    // Cut to the room left of the prompt, and shown as glyphs like every direct write.
    Text shown(std::string_view(message).substr(0, static_cast<std::size_t>(ProblemCells())));
    // A short message is not padded, so cells to its right keep what they showed;
    // ClearEditorProblem blanks the whole stretch for that reason.
    FastWrite(shown, PromptRow(), ProblemColumn, PromptAttribute);
}

void ClearEditorProblem() {
    // Blanks the full width ShowEditorProblem may use, since the length of the message shown is
    // not kept.
    FastWrite(RepeatChar(' ', static_cast<std::uint8_t>(ProblemCells())), PromptRow(), ProblemColumn,
              PromptAttribute);
}

void PauseForPage(ResizeAnswer& answer) {
    for (;;) {
        // Row and column are asked for again on every round, so after a resize the prompt lands
        // where the new layout has it.
        FastWrite(Text(PausePrompt), PromptRow(), PromptColumn(), PromptAttribute);
        const std::uint16_t key = ReadKeyCode();
        FastWrite(Text(PromptBlanks), PromptRow(), PromptColumn(), PromptAttribute);
        // A resize arrives as a key code of its own. It is never stored in LastKey, which keeps
        // its earlier value until a real key ends the loop.
        if (key != KeyResized) {
            LastKey = key;
            break;
        }
        // Called with the prompt already blanked, and followed by another round that draws it
        // again, so an answer need not draw the prompt itself.
        answer.LayOutAgain();
    }
    // q stops as Esc does.
    const unsigned char c = static_cast<unsigned char>(LastKey & 0xFF);
    // The low byte of a key code is its character, so q is known by that byte whatever its scan
    // code. The whole code is then replaced by EscKey, and later checks need to compare with that
    // one value only.
    if (c == 'q' || c == 'Q') LastKey = EscKey;
}

void PauseForKey() {
    FastWrite(Text(PausePrompt), PromptRow(), PromptColumn(), PromptAttribute);
    // One read, its code stored unchanged: q is an ordinary key here, and only the code of Esc
    // itself counts as stopping the search.
    LastKey = ReadKeyCode();
    FastWrite(Text(PromptBlanks), PromptRow(), PromptColumn(), PromptAttribute);
}

}  // namespace gx
