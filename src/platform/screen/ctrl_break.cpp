// The Ctrl-Break flag.
#include "platform/screen/ctrl_break.h"

#include <csignal>

namespace gx {
namespace {

volatile std::sig_atomic_t CtrlBreakFlag = 0;  // SIGINT seen; set by the signal handler

}  // namespace

bool CtrlBreakPending() { return CtrlBreakFlag != 0; }
void NoteCtrlBreak() { CtrlBreakFlag = 1; }
void ClearCtrlBreak() { CtrlBreakFlag = 0; }

}  // namespace gx
