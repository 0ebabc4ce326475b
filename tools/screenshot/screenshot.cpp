// gx_screenshot: takes pictures of gx at work for the README. It copies the demo tree
// into a fresh temporary directory, runs the real gx binary there on a pseudo-terminal
// under an emulated terminal, presses keys as a person would, and writes what the
// screen shows as SVG: at the first pause, a page of matches shown, and at the summary
// window. The terminal is a wide one, which /U fills.
//
// Usage: gx_screenshot --gx BINARY --demo DIR --out DIR [--list GXIGNORE.DAT] [--text]
//   --list  puts that ignore list on the child's PATH (without it the child's PATH
//           holds an empty directory, so gx finds only a list beside itself)
//   --text  writes the screens' rows as .txt beside the pictures as well
// Exit code 0 when both pictures were written and gx ended with exit code 0.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "svg_picture.h"
#include "terminal/vterm_harness.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* MatchString = "budget";
constexpr int PausePicture = 1;        // the pause whose screen is taken
constexpr int PictureRows = 30;        // the terminal's size
constexpr int PictureColumns = 132;
constexpr int MaxKeys = 40;            // more pauses than the demo tree can give
constexpr int StartBoundMs = 10000;    // for the first picture to come up
constexpr int StepBoundMs = 10000;     // for the screen to answer one key
constexpr int QuietMs = 300;           // no output for this long: the picture is complete
constexpr int ExitBoundMs = 10000;
constexpr int KeyDelayMs = 150;        // a person's pause before each key: the walk then
                                       // lasts long enough for the speed line

const std::string PausePrompt = "Hit any key to continue......";

struct Options {
    std::string Gx;
    std::string Demo;
    std::string Out;
    std::string List;
    bool Text = false;
};

bool ParseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--text") {
            o.Text = true;
        } else if ((a == "--gx" || a == "--demo" || a == "--out" || a == "--list") && i + 1 < argc) {
            std::string& target = a == "--gx" ? o.Gx : a == "--demo" ? o.Demo : a == "--out" ? o.Out : o.List;
            target = argv[++i];
        } else {
            return false;
        }
    }
    return !o.Gx.empty() && !o.Demo.empty() && !o.Out.empty();
}

// A directory under /tmp that is removed again when the run is over. /tmp, not
// TMPDIR: gx passes over paths of more than 64 characters.
struct TempDir {
    fs::path Path;
    TempDir() {
        char name[] = "/tmp/gx.XXXXXX";
        if (mkdtemp(name) != nullptr) Path = name;
    }
    ~TempDir() {
        std::error_code ignored;
        if (!Path.empty()) fs::remove_all(Path, ignored);
    }
};

// The prompt and the summary stand at the lower right, as far from the corner as on
// an 80 x 25 screen.
bool PromptShowing(const gxtest::TerminalRun& run) {
    return run.TextAt(PictureRows - 1, PictureColumns - 39, 29) == PausePrompt;
}

bool SummaryShowing(const gxtest::TerminalRun& run) {
    for (int row = PictureRows - 7; row <= PictureRows - 3; ++row)
        if (run.RowText(row).find("Files searched") != std::string::npos) return true;
    return false;
}

bool SamePicture(const gxtest::Picture& a, const gxtest::Picture& b) {
    if (a.Rows != b.Rows || a.Columns != b.Columns) return false;
    for (int r = 1; r <= a.Rows; ++r)
        if (a.RowText(r) != b.RowText(r)) return false;
    return true;
}

bool WriteFile(const fs::path& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary);
    out << content;
    return static_cast<bool>(out.flush());
}

std::string RowsText(const gxtest::Picture& p) {
    std::string s;
    for (int r = 1; r <= p.Rows; ++r) s += p.RowText(r) + "\n";
    return s;
}

int Fail(const std::string& why, const gxtest::TerminalRun* run) {
    std::fprintf(stderr, "gx_screenshot: %s\n", why.c_str());
    if (run != nullptr) std::fprintf(stderr, "%s\n", run->Dump().c_str());
    return 1;
}

// Runs the demo search and takes the two pictures.
int TakePictures(const Options& o) {
    TempDir tmp;
    if (tmp.Path.empty()) return Fail("cannot make a directory under /tmp", nullptr);
    const fs::path tree = tmp.Path / "club";
    const fs::path listDir = tmp.Path / "lib";
    std::error_code ec;
    fs::copy(o.Demo, tree, fs::copy_options::recursive, ec);
    if (ec) return Fail("cannot copy the demo tree " + o.Demo + ": " + ec.message(), nullptr);
    fs::create_directories(listDir, ec);
    if (!o.List.empty()) {
        fs::copy_file(o.List, listDir / "GXIGNORE.DAT", ec);
        if (ec) return Fail("cannot copy the ignore list " + o.List + ": " + ec.message(), nullptr);
    }

    gxtest::RunSpec spec;
    spec.Program = fs::absolute(o.Gx).string();
    spec.Args = {"/u", "/s", "*.*", MatchString};
    spec.WorkDir = tree.string();
    spec.Rows = PictureRows;
    spec.Columns = PictureColumns;
    spec.Env = {"PATH=" + listDir.string(), "TERM=xterm-256color", "LANG=C.UTF-8",
                "HOME=" + tmp.Path.string()};

    gxtest::TerminalRun run;
    std::string error;
    if (!run.Start(spec, &error)) return Fail("cannot start " + spec.Program + ": " + error, nullptr);

    if (!run.WaitUntil([&] { return PromptShowing(run); }, StartBoundMs))
        return Fail("no pause came up", &run);
    gxtest::Picture pause = run.Snapshot();
    int pauses = 1;
    gxtest::Picture last = pause;
    bool summary = false;
    for (int keys = 0; keys < MaxKeys && !summary; ++keys) {
        run.Pump(KeyDelayMs);
        run.Type(" ");
        // The next pause shows more than the one before; the summary ends the walk.
        const bool answered = run.WaitUntil(
            [&] { return PromptShowing(run) && (SummaryShowing(run) || !SamePicture(run.Snapshot(), last)); },
            StepBoundMs);
        if (!answered) return Fail("the screen did not answer a key", &run);
        summary = SummaryShowing(run);
        last = run.Snapshot();
        if (!summary && ++pauses == PausePicture) pause = last;
    }
    if (!summary) return Fail("no summary after " + std::to_string(MaxKeys) + " keys", &run);
    run.WaitForQuiet(QuietMs, StepBoundMs);
    const gxtest::Picture summaryPicture = run.Snapshot();

    run.Type(" ");
    if (!run.WaitForExit(ExitBoundMs)) return Fail("gx did not end after the last key", &run);
    if (!run.Status().Exited || run.Status().Code != 0)
        return Fail("gx ended with " + run.Status().Describe(), &run);

    const fs::path out = o.Out;
    fs::create_directories(out, ec);
    const std::string command = std::string("gx /u /s '*.*' ") + MatchString;
    bool ok = WriteFile(out / "gx-pause.svg",
                        gxshot::PictureToSvg(pause, "GX at a pause after a page of matches: " + command)) &&
              WriteFile(out / "gx-summary.svg",
                        gxshot::PictureToSvg(summaryPicture, "GX with its summary window: " + command));
    if (ok && o.Text)
        ok = WriteFile(out / "gx-pause.txt", RowsText(pause)) &&
             WriteFile(out / "gx-summary.txt", RowsText(summaryPicture));
    if (!ok) return Fail("cannot write the pictures into " + o.Out, nullptr);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!ParseOptions(argc, argv, o)) {
        std::fprintf(stderr,
                     "usage: gx_screenshot --gx BINARY --demo DIR --out DIR [--list GXIGNORE.DAT] [--text]\n");
        return 2;
    }
    return TakePictures(o);
}
