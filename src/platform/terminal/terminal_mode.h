#pragma once
// The terminal's mode and the signals that touch it: the mode saved at start-up and
// given back on every way out (exit, the ending signals, Ctrl-Z), the alternate screen
// and the raw keyboard while windows are open, and the flags the signal handlers set.
//
// While windows are open the picture is on the alternate screen and standard input,
// when it is a terminal, is in raw mode (Ctrl-C still raises SIGINT).

#include <signal.h>

namespace gx {

/// Takes the terminal over: saves its mode, installs the signal handlers and the
/// restore at exit. Safe to call more than once.
void AttachTerminal();
/// True while attached to the host's terminal.
bool TerminalAttached();
/// Works without a terminal from now on; the caller has given it back.
void MarkTerminalDetached();

/// Enters the alternate screen (cursor saved, autowrap off, cursor hidden, colours
/// reset, screen cleared) and the raw keyboard; a pending resize is forgotten.
void EnterAlternateScreen();
/// Leaves the alternate screen, when on it, and the raw keyboard: the normal screen
/// and the mode exactly as before.
void LeaveAlternateScreen();
/// True while the alternate screen shows the picture.
bool PictureUp();

/// Standard input in raw mode, when it is a terminal whose mode was saved.
void EnterRawMode();
/// Standard input in the saved mode again.
void LeaveRawMode();

/// The signals whose handlers leave work for a key wait: Ctrl-Break (SIGINT), a resize
/// (SIGWINCH), and Ctrl-Z or the continue after it (SIGTSTP, SIGCONT: the whole picture
/// again).
sigset_t WakingSignals();

/// True once the terminal's size changed, or it was taken again after Ctrl-Z: the whole
/// picture is due.
bool ResizePending();
/// ResizePending(), and forgets it.
bool TakeResize();

}  // namespace gx
