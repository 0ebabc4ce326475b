#pragma once
// What the driver tests share: scripted keys, an in-memory DOS host serving a small
// tree, and a fixture that resets the shared records and records the text stream.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "driver/search_state.h"
#include "base/dos_services.h"
#include "platform/window_kit.h"
#include "text/match_engine.h"

namespace gx::testing {

inline constexpr std::uint16_t EnterKey = 0x1C0D;

/// Keys from a script; once it is used up every key is Enter. Counts the keys read,
/// which is the number of pauses.
class ScriptedKeys : public KeySource {
public:
    std::deque<std::uint16_t> Script;
    int KeysRead = 0;
    std::uint16_t NextKey() override {
        ++KeysRead;
        if (Script.empty()) return EnterKey;
        const std::uint16_t key = Script.front();
        Script.pop_front();
        return key;
    }
};

/// An in-memory DOS host. Entries are delivered in the order they were added (not
/// sorted), so a test can tell the walk's own order from the host's. Paths are full
/// DOS paths, compared ignoring ASCII case; the current directory is C:\WORK.
class FakeDos : public DosHost {
public:
    struct Entry {
        std::string Path;  // full DOS path, e.g. C:\WORK\A.TXT
        std::uint8_t Attribute = AttrArchive;
        std::string Contents;
    };

    std::vector<Entry> Entries;
    std::vector<std::string> Patterns;  // every FindFirst pattern, as asked
    std::vector<std::string> Opened;    // every name asked of OpenFileRead
    int OpenHandles = 0;                // files open now
    int FailReadAtBlock = -1;           // the block read (from 0) that reports an error
    std::int32_t Clock = 0;

    /// Adds a file under its full path.
    void AddFile(std::string path, std::string contents, std::uint8_t attribute = AttrArchive) {
        Entries.push_back({std::move(path), attribute, std::move(contents)});
    }
    /// Adds a directory under its full path.
    void AddDirectory(std::string path) {
        Entries.push_back({std::move(path), AttrDirectory, {}});
    }

    std::uint16_t FindFirst(const Text& pattern, std::uint8_t, SearchRecord& record) override {
        Patterns.emplace_back(pattern.View());
        std::string full = Complete(std::string(pattern.View()));
        const std::size_t slash = full.rfind('\\');
        const std::string directory = Upper(full.substr(0, slash));
        const std::string mask = full.substr(slash + 1);
        if (directory != "C:" && !IsDirectory(directory)) return DosPathNotFound;
        Listing listing;
        for (const Entry& entry : Entries) {
            const std::size_t at = entry.Path.rfind('\\');
            if (Upper(entry.Path.substr(0, at)) != directory) continue;
            const std::string name = entry.Path.substr(at + 1);
            if (MaskFits(mask, name)) listing.Found.push_back(&entry);
        }
        if (record.HostSlot < 0) {
            record.HostSlot = static_cast<std::int32_t>(listings_.size());
            listings_.emplace_back();
        }
        listings_[record.HostSlot] = listing;
        return FindNext(record);
    }
    std::uint16_t FindNext(SearchRecord& record) override {
        if (record.HostSlot < 0) return DosNoMoreFiles;
        Listing& listing = listings_[record.HostSlot];
        if (listing.Next >= listing.Found.size()) return DosNoMoreFiles;
        const Entry& entry = *listing.Found[listing.Next++];
        record.Attribute = entry.Attribute;
        record.Size = static_cast<std::uint32_t>(entry.Contents.size());
        record.Name = std::string_view(entry.Path).substr(entry.Path.rfind('\\') + 1);
        return 0;
    }
    void SetSearchRecord(SearchRecord&) override {}
    void EndSearch(SearchRecord& record) override { record.HostSlot = -1; }
    bool FileExists(const Text& name) override {
        const Entry* entry = Find(std::string(name.View()));
        return entry != nullptr && (entry->Attribute & (AttrDirectory | AttrVolumeLabel)) == 0;
    }
    std::uint16_t OpenFileRead(const Text& name, FileHandle& handle) override {
        Opened.emplace_back(name.View());
        const Entry* entry = Find(std::string(name.View()));
        if (entry == nullptr || (entry->Attribute & (AttrDirectory | AttrVolumeLabel)) != 0)
            return DosFileNotFound;
        handle = static_cast<FileHandle>(files_.size());
        files_.push_back({entry, 0, 0});
        ++OpenHandles;
        return 0;
    }
    std::uint16_t ReadBlock(FileHandle handle, unsigned char* buffer, std::uint16_t size,
                            std::uint16_t& delivered) override {
        OpenFile& file = files_.at(static_cast<std::size_t>(handle));
        delivered = 0;
        if (file.Blocks++ == FailReadAtBlock) return DosReadFault;
        const std::string& contents = file.Source->Contents;
        const std::size_t n = std::min<std::size_t>(size, contents.size() - file.Position);
        std::copy_n(contents.data() + file.Position, n, buffer);
        file.Position += n;
        delivered = static_cast<std::uint16_t>(n);
        return 0;
    }
    std::uint16_t CloseFile(FileHandle) override {
        --OpenHandles;
        return 0;
    }
    Text EnvironmentValue(const Text&) override { return Text(); }
    Text ProgramPath() override { return Text("C:\\BIN\\GX.EXE"); }
    DosVersionNumber DosVersion() override { return {5, 0}; }
    std::int32_t TimeOfDayMs() override { return Clock; }
    std::uint8_t CurrentDrive() override { return DriveC; }
    bool CurrentDirectory(std::uint8_t drive, Text& directory) override {
        if (drive != 0 && drive != DriveC) return false;
        directory = "C:\\WORK";
        return true;
    }

private:
    struct Listing {
        std::vector<const Entry*> Found;
        std::size_t Next = 0;
    };
    struct OpenFile {
        const Entry* Source;
        std::size_t Position;
        int Blocks;
    };
    std::vector<Listing> listings_;
    std::vector<OpenFile> files_;

    static std::string Upper(std::string s) {
        for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return s;
    }
    // A DOS path made full: C:\X stays, C:X and X are taken from C:\WORK, \X from C:.
    static std::string Complete(std::string path) {
        if (path.size() >= 2 && path[1] == ':') {
            if (path.size() > 2 && path[2] == '\\') return path;
            return std::toupper(static_cast<unsigned char>(path[0])) == 'C'
                       ? "C:\\WORK\\" + path.substr(2)
                       : path;
        }
        if (!path.empty() && path[0] == '\\') return "C:" + path;
        return "C:\\WORK\\" + path;
    }
    const Entry* Find(const std::string& path) const {
        const std::string wanted = Upper(Complete(path));
        for (const Entry& entry : Entries)
            if (Upper(entry.Path) == wanted) return &entry;
        return nullptr;
    }
    bool IsDirectory(const std::string& path) const {
        const Entry* entry = Find(path);
        return entry != nullptr && (entry->Attribute & AttrDirectory) != 0;
    }
    // * and ? within the base and within the extension, split at the last '.'.
    static bool Glob(std::string_view mask, std::string_view name) {
        if (mask.empty()) return name.empty();
        if (mask[0] == '*')
            return Glob(mask.substr(1), name) || (!name.empty() && Glob(mask, name.substr(1)));
        if (name.empty()) return false;
        if (mask[0] != '?' && std::toupper(static_cast<unsigned char>(mask[0])) !=
                                  std::toupper(static_cast<unsigned char>(name[0])))
            return false;
        return Glob(mask.substr(1), name.substr(1));
    }
    static bool MaskFits(std::string_view mask, std::string_view name) {
        const auto split = [](std::string_view s, std::string_view& base, std::string_view& ext) {
            const std::size_t dot = s.rfind('.');
            base = dot == std::string_view::npos ? s : s.substr(0, dot);
            ext = dot == std::string_view::npos ? std::string_view() : s.substr(dot + 1);
        };
        std::string_view maskBase, maskExt, nameBase, nameExt;
        split(mask, maskBase, maskExt);
        split(name, nameBase, nameExt);
        return Glob(maskBase, nameBase) && Glob(maskExt, nameExt);
    }
};

/// Resets the shared records to their start values, starts the kit detached with
/// scripted keys, records the text stream and puts a fake DOS host in force.
class DriverTest : public ::testing::Test {
protected:
    ScriptedKeys keys;
    FakeDos dos;
    std::string tap;

    void SetUp() override {
        SearchSettings = SearchSettingsRecord{};
        SearchSettings.FileMask = "*.*";
        SearchTotals = SearchTotalsRecord{};
        LastKey = 0;
        ProgressLine = ProgressLineRecord{};
        ProgressLine.CharCount = 0;
        LoadCaseMap();
        StartScreenDetached(&keys);
        SetTextStreamTap(&tap);
        UseDosHost(&dos);
    }
    void TearDown() override {
        SetTextStreamTap(nullptr);
        UseDosHost(nullptr);
    }

    /// Sets the match string (upper-cased unless caseSensitive) and builds its table.
    static void SetMatch(std::string_view text, bool caseSensitive = false) {
        Text match(text);
        if (!caseSensitive)
            for (std::size_t i = 1; i <= match.Length(); ++i) match.Set(i, UpperChar(match.At(i)));
        SearchSettings.MatchString = match;
        SearchSettings.IgnoreCase = !caseSensitive;
        BuildMatchTable(SearchSettings.MatchString, MatchTable);
    }

    /// Draws the list window as the main sequence does, so the stream lands in it.
    static void DrawListWindow() {
        OpenWindow(ListWindow, 3, 5, 78, 21, WindowColors, WindowCleared);
        DrawWindow(ListWindow);
    }

    /// Columns first..last of a screen row.
    static std::string Cells(int row, int first, int last) {
        return RowText(row).substr(static_cast<std::size_t>(first - 1),
                                   static_cast<std::size_t>(last - first + 1));
    }
    /// The list window's row r (1 = its top, screen row 5), trailing blanks dropped.
    static std::string ListRow(int r) {
        std::string row = Cells(4 + r, 3, 78);
        row.erase(row.find_last_not_of(' ') + 1);
        return row;
    }
};

/// count lines "line n" ended by CR LF; the lines listed in matching hold "hello".
inline std::string NumberedLines(int count, std::initializer_list<int> matching) {
    std::string text;
    for (int n = 1; n <= count; ++n) {
        text += "line " + std::to_string(n);
        for (int m : matching)
            if (m == n) text += " says hello";
        text += "\r\n";
    }
    return text;
}

}  // namespace gx::testing
