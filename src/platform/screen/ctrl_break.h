#pragma once
// Ctrl-Break: a flag the SIGINT handler sets and the window kit and the keyboard look
// at. Below both, so neither needs the other to know of it.

namespace gx {

/// True once Ctrl-Break (SIGINT) was pressed.
bool CtrlBreakPending();
/// Notes Ctrl-Break; async-signal-safe, as the SIGINT handler calls it (also for tests).
void NoteCtrlBreak();
/// Forgets a noted Ctrl-Break (tests).
void ClearCtrlBreak();

}  // namespace gx
