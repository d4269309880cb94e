/*
 * Checks that a splitter fed a text in pieces yields the same lines as decodeTextLines gives for
 * the whole text, whatever the break style and wherever the pieces end, and that loadResultLines
 * agrees with the same reference for a file of at least 300'000 bytes.
 */
#include "recording/line_splitter.h"

#include <gmock/gmock.h>

#include "core/text_file.h"
#include "recording/stored_files.h"
#include "recording_fixture.h"

namespace vez::testing {
namespace {

// Every break style, letters beyond ASCII in lines apart (0x98 has no letter),
// empty lines and text after the last break.
constexpr std::string_view kText =
    "\xCE\xE1\xFA\xE5\xEA\xF2: 1\r\n  Cycle\r\rA\n\nB\r\n\xC8\x98z\r\n\r\nlast";

LineList split(std::initializer_list<std::string_view> pieces) {
    LineSplitter splitter(0);
    for (const std::string_view piece : pieces) splitter.add(piece);
    return splitter.finish();
}

TEST(LineSplitter, ReadsLikeTheSystemsTextFiles) {
    for (const std::string_view text :
         {kText, std::string_view(""), std::string_view("\r\n"), std::string_view("a"),
          std::string_view("a\r"), std::string_view("\n\n\r")}) {
        EXPECT_EQ(split({text}), decodeTextLines(text)) << text;
    }
}

TEST(LineSplitter, PiecesMayEndAnywhere) {
    const LineList whole = decodeTextLines(kText);
    for (std::size_t i = 0; i <= kText.size(); ++i) {
        for (std::size_t j = i; j <= kText.size(); ++j) {
            // Empty pieces are tried too, at i = 0 and i = j. A cut between \r and \n must not
            // change the lines.
            EXPECT_EQ(split({kText.substr(0, i), kText.substr(i, j - i), kText.substr(j)}), whole)
                << i << ' ' << j;
        }
    }
}

class StoredFileLoading : public RecordingTest {};

TEST_F(StoredFileLoading, ALargeFileLoadsToTheLinesOfItsBytes) {
    std::string bytes;
    while (bytes.size() < 300'000) bytes += kText;
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before it is loaded.
    std::ofstream(path("big.txt"), std::ios::binary) << bytes;
    EXPECT_EQ(loadResultLines(path("big.txt")), decodeTextLines(bytes));
    EXPECT_EQ(loadResultLines(path("missing.txt")), std::nullopt);
}

}  // namespace
}  // namespace vez::testing
