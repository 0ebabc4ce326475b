#pragma once
// What GX is shown on, chosen once at start-up: a terminal display (the picture on the
// alternate screen, frames, the raw keyboard) or a batch display (no picture; messages
// and the plain stream on standard error). The window kit draws through it, and the
// program's ways in and out use it; neither asks which one it is.

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/report/batch_report.h"
#include "platform/screen/display.h"
#include "platform/terminal/display_mode.h"
#include "platform/terminal/keyboard.h"
#include "platform/terminal/terminal_mode.h"

namespace gx {

/// A display on the host. Whichever it is, it holds the terminal's mode (given back on
/// every way out) and reads keys from standard input.
class HostDisplay : public Display {
public:
    /// Takes the terminal over: its mode saved, the signal handlers and the restore at
    /// exit installed. Until then nothing is shown and every key read is Esc.
    void Attach() { mode_.Attach(); }

    /// Sends every change of the picture now; nothing without a picture.
    virtual void FlushPicture() = 0;
    /// Sends the changes held back once their frame is due; nothing without a picture.
    /// Long host work that writes nothing (block reads) calls it.
    virtual void FlushDuePicture() = 0;
    /// Gives the terminal back: the normal screen, and the mode as it was taken.
    virtual void GiveTerminalBack() = 0;
    /// A line of the program's own output (the help and version texts).
    [[nodiscard]] virtual ReportWrites WriteOutputLine(std::string_view text) = 0;
    /// The run-time error line, with the line end of where it goes.
    virtual void WriteErrorLine(std::string_view line) = 0;

protected:
    TerminalMode mode_;         ///< the terminal as this display took it over
    Keyboard keyboard_{mode_};  ///< keys from standard input
};

/// The display choice says which: the batch display, or the terminal display in colour
/// or with a monochrome display's attributes. Nothing is touched before Attach.
std::unique_ptr<HostDisplay> MakeHostDisplay(const DisplayChoice& choice);

/// A line of the program's own output through the window kit's text stream, as a
/// terminal shows it; never failed.
[[nodiscard]] ReportWrites WriteOutputLineOnScreen(std::string_view text);
/// The run-time error line straight to standard output with CR LF, as DOS direct
/// console output is.
void WriteErrorLineOnConsole(std::string_view line);

}  // namespace gx
