// The window kit put on the terminal, or on nothing: the terminal as the kit's display,
// and the two ways the kit starts.
#include "platform/screen/display.h"
#include "platform/terminal/display_mode.h"
#include "platform/terminal/terminal.h"
#include "platform/screen/window_kit.h"

namespace gx {
namespace {

// The kit's display on the host's terminal: each call goes to the part of the terminal
// that does it.
class TerminalDisplay final : public Display {
public:
    void EnterPicture() override { gx::EnterPicture(); }
    void LeavePicture() override { gx::LeavePicture(); }
    void PictureChanged() override { gx::PictureChanged(); }
    void RingBell() override { gx::RingBell(); }
    void WritePlainStream(std::string_view bytes) override { gx::WritePlainStream(bytes); }
    void LeavePictureKeepingIt() override { gx::LeavePictureKeepingIt(); }
    std::uint16_t ReadKey() override { return ReadTerminalKey(); }
};

TerminalDisplay Terminal;  // the one terminal of the run

}  // namespace

void StartScreen() {
    ChooseThisDisplay();
    StartWindowKit(&Terminal, nullptr);
    AttachTerminal();
    WindowColors = MonochromeDisplay() ? MonochromeWindowColors : ColourWindowColors;
}

void StartScreenDetached(KeySource* keys) {
    DetachTerminal();
    ClearCtrlBreak();
    StartWindowKit(nullptr, keys);
    WindowColors = ColourWindowColors;
}

}  // namespace gx
