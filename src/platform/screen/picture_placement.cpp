#include "platform/screen/picture_placement.h"

#include <algorithm>

namespace gx {
namespace {

struct Span {
    int First;
    int Last;
};

// The starts of a view of length that show all of span; for a span longer than the
// view, the starts of views that lie within it.
Span StartsShowing(const Span& span, int length) {
    const int a = span.First;
    const int b = span.Last - length + 1;
    return Span{std::min(a, b), std::max(a, b)};
}

// One axis: centred when the terminal is longer; otherwise a view that shows as many
// of spans as it can, in their order of importance, nearest the previous start.
AxisPlacement PlaceAxis(int terminal, int picture, const Span* spans, int count, int previousFirst) {
    AxisPlacement axis;
    if (terminal >= picture) {
        axis.Offset = (terminal - picture) / 2;
        axis.First = 1;
        axis.Length = picture;
        return axis;
    }
    axis.Length = std::max(terminal, 1);
    int low = 1;
    int high = picture - axis.Length + 1;
    for (int i = 0; i < count; ++i) {
        const Span starts = StartsShowing(spans[i], axis.Length);
        const int from = std::max(low, starts.First);
        const int to = std::min(high, starts.Last);
        if (from > to) continue;  // cannot be had with the ones before it
        low = from;
        high = to;
    }
    axis.First = std::clamp(previousFirst, low, high);
    return axis;
}

bool Empty(const CellRect& r) { return r.Right < r.Left || r.Bottom < r.Top; }

}  // namespace

PicturePlacement PlacePicture(int terminalRows, int terminalColumns, int pictureRows, int pictureColumns,
                              const PictureFocus& focus, const PicturePlacement& previous) {
    // In order of importance: the framed window written in, the cursor, the prompt.
    Span rows[3];
    Span columns[3];
    int count = 0;
    if (!Empty(focus.OutputWindow)) {
        rows[count] = Span{focus.OutputWindow.Top, focus.OutputWindow.Bottom};
        columns[count] = Span{focus.OutputWindow.Left, focus.OutputWindow.Right};
        ++count;
    }
    rows[count] = Span{focus.CursorRow, focus.CursorRow};
    columns[count] = Span{focus.CursorColumn, focus.CursorColumn};
    ++count;
    const bool withPrompt = focus.Waiting && !Empty(focus.Prompt);
    if (withPrompt) {
        rows[count] = Span{focus.Prompt.Top, focus.Prompt.Bottom};
        columns[count] = Span{focus.Prompt.Left, focus.Prompt.Right};
        ++count;
    }
    PicturePlacement placement;
    placement.Rows = PlaceAxis(terminalRows, pictureRows, rows, count, previous.Rows.First);
    placement.Columns = PlaceAxis(terminalColumns, pictureColumns, columns, count, previous.Columns.First);
    if (withPrompt) {
        const CellRect& p = focus.Prompt;
        placement.PromptOnBottomRow = !(CellShown(placement, p.Top, p.Left) && CellShown(placement, p.Bottom, p.Right));
    }
    return placement;
}

bool CellShown(const PicturePlacement& placement, int row, int column) {
    return row >= placement.Rows.First && row < placement.Rows.First + placement.Rows.Length &&
           column >= placement.Columns.First && column < placement.Columns.First + placement.Columns.Length;
}

}  // namespace gx
