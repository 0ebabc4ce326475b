#pragma once
// The search shown on the screen: each file's progress text in the list window (its
// name and the number of the line reached, every 256th line and at matches), each
// match under its file's name and line number with the pause after it, the names
// listed without a match string, and the summary window.

#include <cstdint>
#include <string_view>

#include "base/bounded_string.h"
#include "driver/presenter.h"

namespace gx {

class ScreenPresenter final : public Presenter {
public:
    void BeginFile(const FoundFile& file) override;
    void PassLines(std::int32_t before, std::uint32_t count) override;
    bool Match(const FoundFile& file, std::int32_t lineNumber, const Text& shown, std::string_view reported) override;
    void NotSearched(const FoundFile& file, std::int32_t lineNumber) override;
    void FileNotRead(const FoundFile& file, std::uint16_t code) override;
    void DirectoryNotRead(std::string_view directory, std::uint16_t code) override;
    void EndFile() override;
    void ListName(const FoundFile& file) override;
    void ShowSummary() override;
    void FinalPause() override;

private:
    // Shows n in brackets after the name, over the number shown before when erase;
    // under /U the name gives way further when the number outgrows its row.
    void ShowNumber(std::int32_t n, bool erase);
    // /U: name as it fits its row with numberCells cells after it, into ShownName.
    void ShapeShownName(std::string_view name, std::size_t numberCells);
    // Writes name as the start of the progress text; under /U elided to leave
    // numberCells cells for the number on the row.
    void WriteProgressName(std::string_view name, std::size_t numberCells);

    std::string_view ProgressName;  // the name of the file being scanned, as given
    HostPathText ShownName;         // /U: that name as the progress text shows it
    std::size_t ShownNameCells = 0; // /U: the cells it takes; 0 once its row is done
};

/// Shows n in brackets after the name, over the number shown before when erase.
void ShowLineNumber(std::int32_t n, bool erase);

}  // namespace gx
