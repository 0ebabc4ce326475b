#pragma once
// The terminal display: the picture on the alternate screen, sent a frame at a time,
// the plain stream on standard output while no window is open, keys in raw mode.

#include "platform/terminal/host_display.h"
#include "platform/terminal/renderer.h"

namespace gx {

/// GX on the host's terminal: each call goes to the part of the terminal that does it.
class TerminalDisplay final : public HostDisplay {
public:
    /// Colour, or a monochrome display's attributes.
    explicit TerminalDisplay(bool monochrome) : renderer_(mode_, monochrome) {}

    /// The alternate screen and the raw keyboard.
    void EnterPicture() override { renderer_.EnterPicture(); }
    /// The normal screen and the mode as before.
    void LeavePicture() override { renderer_.LeavePicture(); }
    /// A frame goes out, unless one went out moments ago.
    void PictureChanged() override { renderer_.PictureChanged(); }
    /// A beep with the next frame.
    void RingBell() override { renderer_.RingBell(); }
    /// On standard output, as a terminal takes it.
    void WritePlainStream(std::string_view bytes) override { renderer_.WritePlainStream(bytes); }
    /// The last picture printed on the normal screen.
    void LeavePictureKeepingIt() override { renderer_.LeavePictureKeepingIt(); }
    /// The picture complete and the prompt in sight first.
    std::uint16_t ReadKey() override;

    /// Key waits end on a resize, or not.
    void AnswerResizes(bool on) override { keyboard_.AnswerResizes(on); }
    /// On standard output, in colour unless monochrome.
    void WriteResultLine(std::string_view path, std::int32_t lineNumber, std::string_view text, std::size_t markFrom,
                         std::size_t markTo) override {
        renderer_.WriteResultLine(path, lineNumber, text, markFrom, markTo);
    }
    /// The terminal's size now.
    ScreenSize TerminalCells() override { return renderer_.TerminalCells(); }
    /// Every change out now.
    void FlushPicture() override { renderer_.FlushPicture(); }
    /// The changes held back, once their frame is due.
    void FlushDuePicture() override { renderer_.FlushDuePicture(); }
    /// The alternate screen left if still on it, the saved mode restored.
    void GiveTerminalBack() override { renderer_.GiveTerminalBack(); }
    /// Through the text stream; never failed.
    [[nodiscard]] ReportWrites WriteOutputLine(std::string_view text) override { return WriteOutputLineOnScreen(text); }
    /// On standard output with CR LF.
    void WriteErrorLine(std::string_view line) override { WriteErrorLineOnConsole(line); }

private:
    Renderer renderer_;
};

}  // namespace gx
