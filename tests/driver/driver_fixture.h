#pragma once
// What the driver tests share: a fixture that resets the run's records, starts the
// kit detached with scripted keys, records the text stream and puts an in-memory DOS
// host in use (its current directory is C:\WORK).

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "driver/search_state.h"
#include "platform/screen/window_kit.h"
#include "support/detached_screen.h"
#include "support/memory_dos_host.h"
#include "support/run_records.h"
#include "support/screen_search.h"
#include "support/text_knobs.h"
#include "text/match_engine.h"

namespace gx::testing {

/// Resets the run's records, starts the kit detached with scripted keys, records the
/// text stream and puts an in-memory DOS host in use, all for one test.
class DriverTest : public ::testing::Test {
protected:
    ScriptedKeys keys;
    MemoryDosHost dos;
    std::string tap;
    ScopedCaseMap caseMap;
    ScopedDetachedScreen screen{keys, tap};
    ScopedDosHost inForce{dos};

    void SetUp() override { ResetRunRecords(); }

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

    /// The names the scan listed, one a line, as the stream holds them when the match
    /// string is empty.
    std::vector<std::string> Listed() const {
        std::vector<std::string> names;
        for (std::size_t at = 0; at < tap.size();) {
            const std::size_t end = tap.find("\r\n", at);
            names.push_back(tap.substr(at, end - at));
            if (end == std::string::npos) break;
            at = end + 2;
        }
        return names;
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
