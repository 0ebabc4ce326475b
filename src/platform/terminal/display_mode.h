#pragma once
// How GX shows itself on this host, chosen once at start-up from standard output, the
// environment and the terminal's terminfo entry: on a screen or as a plain report
// (batch mode), in colour or with a monochrome display's attributes.

#include "platform/terminal/terminfo.h"

namespace gx {

/// How GX shows itself.
struct DisplayChoice {
    bool Batch = false;       ///< no screen, no key waits, the plain report
    bool Monochrome = false;  ///< the monochrome attributes, no colour sequence
};

/// Batch mode when standard output is not a terminal, TERM is dumb or the terminal
/// cannot address the cursor; monochrome when NO_COLOR is set and not empty or the
/// terminal has fewer than 8 colours.
DisplayChoice ChooseDisplay(bool outputIsTerminal, const char* term, const char* noColor,
                            const TerminalCapabilities& capabilities);

/// Makes the choice for this process (standard output, TERM, NO_COLOR, terminfo) and
/// answers it; the first call decides, later ones keep it. Start-up makes the display
/// of the run from it.
DisplayChoice ChooseThisDisplay();

/// Makes the choice batch mode whatever it was: no key can be had. Call before the
/// display of the run is made.
void ChooseBatchMode();

/// True when GX draws no screen and waits for no key: for the main sequence, to choose
/// how it presents the search. The platform asks its display instead.
bool BatchMode();

}  // namespace gx
