#pragma once
// Where the 80 x 25 picture goes on a terminal of any size. On an axis where the
// terminal is larger the picture is centred; where it is smaller the terminal shows a
// view of the picture as long as the terminal, and the view follows what the user must
// see: the window the program writes in when it is framed (the summary), the text
// cursor (the match being shown, the file being read) and, while a key is awaited, the
// prompt. The view moves only as far as it must, so it stays put while it can. When
// the prompt cannot be shown in place beside the rest, it is shown on the terminal's
// bottom row, from its left edge, for as long as the wait lasts.
//
// Pure arithmetic: rows and columns count from 1.

#include "platform/screen/virtual_screen.h"

namespace gx {

/// What the view must keep in sight.
struct PictureFocus {
    CellRect OutputWindow;  ///< the framed window written in (empty: none)
    int CursorRow = 1;      ///< the text cursor
    int CursorColumn = 1;
    bool Waiting = false;   ///< a key is awaited
    CellRect Prompt;        ///< what the wait shows (the last direct write)
};

/// One axis of a placement.
struct AxisPlacement {
    int Offset = 0;  ///< terminal cells before the first shown one
    int First = 1;   ///< the first picture cell shown
    int Length = 0;  ///< how many picture cells are shown
};

/// Where the picture stands on the terminal.
struct PicturePlacement {
    AxisPlacement Rows;
    AxisPlacement Columns;
    bool PromptOnBottomRow = false;  ///< the prompt is drawn over the shown part's bottom row
};

/// The placement on a terminal of terminalRows x terminalColumns (at least 1 x 1) of
/// a picture of pictureRows x pictureColumns, for focus, moving the view of previous
/// no further than it must.
PicturePlacement PlacePicture(int terminalRows, int terminalColumns, int pictureRows, int pictureColumns,
                              const PictureFocus& focus, const PicturePlacement& previous);

/// True when the picture cell (row, column) is shown under placement.
bool CellShown(const PicturePlacement& placement, int row, int column);

}  // namespace gx
