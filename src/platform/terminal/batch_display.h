#pragma once
// The batch display, for a run whose standard output is not a terminal GX can draw on:
// no picture and no frames; the plain stream is messages, on standard error with LF
// line ends; the program's own lines go to the report. Keys still come from standard
// input, read as on the terminal.

#include "platform/terminal/host_display.h"

namespace gx {

/// GX without a picture.
class BatchDisplay final : public HostDisplay {
public:
    /// No picture: nothing.
    void EnterPicture() override {}
    /// No picture: nothing.
    void LeavePicture() override {}
    /// No picture: nothing.
    void PictureChanged() override {}
    /// No picture to beep with: nothing (a BEL of the plain stream goes out with it).
    void RingBell() override {}
    /// The bytes as messages: LF line ends (a CR right before a LF dropped), every other
    /// byte but BS and BEL as its glyph, after what the report holds.
    void WritePlainStream(std::string_view bytes) override;
    /// No picture to keep: nothing.
    void LeavePictureKeepingIt() override {}
    /// From standard input, as on the terminal.
    std::uint16_t ReadKey() override { return keyboard_.ReadKey(nullptr); }

    /// No picture: nothing.
    void FlushPicture() override {}
    /// No picture: nothing.
    void FlushDuePicture() override {}
    /// The saved mode restored, should a key wait have left the keyboard raw.
    void GiveTerminalBack() override { mode_.LeaveAlternateScreen(); }
    /// LF-ended on standard output, failed as the report's writes are.
    [[nodiscard]] ReportWrites WriteOutputLine(std::string_view text) override { return ReportOutputText(text); }
    /// On standard error with the other messages, LF-ended.
    void WriteErrorLine(std::string_view line) override { WriteStandardErrorLine(line); }

private:
    bool heldCr_ = false;  // a CR of the plain stream not yet known to end a line
};

}  // namespace gx
