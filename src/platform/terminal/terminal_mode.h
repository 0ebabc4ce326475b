#pragma once
// The terminal's mode and the signals that touch it: the mode saved when the terminal
// is taken over and given back on every way out (exit, the ending signals, Ctrl-Z), the
// alternate screen and the raw keyboard while windows are open, and the flags the
// signal handlers set.
//
// While windows are open the picture is on the alternate screen and standard input,
// when it is a terminal, is in raw mode (Ctrl-C still raises SIGINT).
//
// The process has one terminal: what a signal handler or the restore at exit needs (the
// saved and raw modes, whether the picture is up or the keyboard raw, a resize seen) is
// the process's, not a TerminalMode's, so that they can reach it with nothing but
// async-signal-safe calls. A TerminalMode holds how far it took the terminal over.

#include <signal.h>

namespace gx {

/// The host's terminal taken over by one display: its mode saved and given back.
class TerminalMode {
public:
    TerminalMode() = default;
    /// Gives the terminal back, when this mode took it over.
    ~TerminalMode();
    TerminalMode(const TerminalMode&) = delete;
    TerminalMode& operator=(const TerminalMode&) = delete;

    /// Takes the terminal over: saves its mode, installs the signal handlers and the
    /// restore at exit (once for the process). Safe to call more than once.
    void Attach();
    /// True once attached to the host's terminal; until then nothing is written or read.
    bool Attached() const { return attached_; }

    /// Enters the alternate screen (cursor saved, autowrap off, cursor hidden, colours
    /// reset, screen cleared) and the raw keyboard; a pending resize is forgotten.
    void EnterAlternateScreen();
    /// Leaves the alternate screen, when on it, and the raw keyboard: the normal screen
    /// and the mode exactly as before.
    void LeaveAlternateScreen();
    /// True while the alternate screen shows the picture.
    bool PictureUp() const;

    /// Standard input in raw mode, when it is a terminal whose mode was saved.
    void EnterRawMode();
    /// Standard input in the saved mode again.
    void LeaveRawMode();

    /// True once the terminal's size changed, or it was taken again after Ctrl-Z: the
    /// whole picture is due.
    bool ResizePending() const;
    /// ResizePending(), and forgets it.
    bool TakeResize();

private:
    bool attached_ = false;
    bool inputIsTerminal_ = false;  // standard input is a terminal
    bool modeSaved_ = false;        // its mode is saved, and the raw mode made from it
};

/// The signals whose handlers leave work for a key wait: Ctrl-Break (SIGINT), a resize
/// (SIGWINCH), and Ctrl-Z or the continue after it (SIGTSTP, SIGCONT: the whole picture
/// again).
sigset_t WakingSignals();

}  // namespace gx
