#pragma once
// The search shown as batch mode's plain report, where no screen can be drawn: a line
// for every match ("path:line:text", "path:line" with /F) or listed name on standard
// output, the summary's lines and a warning for every file or directory that could not
// be read on standard error, no progress text and no pauses, for
// nobody is there to see them. A failed write of the report ends the program at once.

#include <cstdint>
#include <string_view>

#include "base/bounded_string.h"
#include "driver/presenter.h"

namespace gx {

class BatchPresenter final : public Presenter {
public:
    void BeginFile(const FoundFile&) override {}
    void PassLines(std::int32_t, std::uint32_t) override {}
    bool Match(const FoundFile& file, std::int32_t lineNumber, const Text& shown, ShownMark mark,
               std::string_view reported) override;
    void NotSearched(const FoundFile& file, std::int32_t lineNumber) override;
    void FileNotRead(const FoundFile& file, std::uint16_t code) override;
    void DirectoryNotRead(std::string_view directory, std::uint16_t code) override;
    void EndFile() override {}
    void ListName(const FoundFile& file) override;
    void ShowSummary() override;
    void FinalPause() override {}
};

}  // namespace gx
