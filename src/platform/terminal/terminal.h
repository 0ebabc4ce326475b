#pragma once
// The terminal under the window kit, for the program's ways in and out: the renderer
// that shows the virtual screen, the keyboard, Ctrl-Break (SIGINT), the terminal's mode
// given back on every way out, and standard output written whole. Each part has a
// header and a source file of its own; this one gathers them.

#include "platform/screen/ctrl_break.h"
#include "platform/terminal/keyboard.h"
#include "platform/terminal/renderer.h"
#include "platform/terminal/terminal_mode.h"
#include "platform/terminal/terminal_output.h"
