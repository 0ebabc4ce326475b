#pragma once
// The terminal display: the picture on the alternate screen, sent a frame at a time,
// the plain stream on standard output while no window is open, keys in raw mode.

#include "platform/terminal/host_display.h"
#include "platform/terminal/renderer.h"

namespace gx {

/// GX on the host's terminal.
class TerminalDisplay final : public HostDisplay {
public:
    /// Colour, or a monochrome display's attributes.
    explicit TerminalDisplay(bool monochrome) : renderer_(mode_, monochrome) {}

    void EnterPicture() override { renderer_.EnterPicture(); }
    void LeavePicture() override { renderer_.LeavePicture(); }
    void PictureChanged() override { renderer_.PictureChanged(); }
    void RingBell() override { renderer_.RingBell(); }
    void WritePlainStream(std::string_view bytes) override { renderer_.WritePlainStream(bytes); }
    void LeavePictureKeepingIt() override { renderer_.LeavePictureKeepingIt(); }
    std::uint16_t ReadKey() override;

    void FlushPicture() override { renderer_.FlushPicture(); }
    void FlushDuePicture() override { renderer_.FlushDuePicture(); }
    void GiveTerminalBack() override { renderer_.GiveTerminalBack(); }
    [[nodiscard]] ReportWrites WriteOutputLine(std::string_view text) override { return WriteOutputLineOnScreen(text); }
    void WriteErrorLine(std::string_view line) override { WriteErrorLineOnConsole(line); }

private:
    Renderer renderer_;
};

}  // namespace gx
