#pragma once
// Stored result files to lines as their bytes arrive, piece by piece, so that a
// file of a million lines is never held whole beside its lines.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/recording_state.h"

namespace vez {

// Lines end at CR LF, CR or LF alike, as in every text file of the system; a line
// or a CR LF that a piece cuts in two is joined up. The lines with CP1251 letters
// are turned into UTF-8 at the end, all in one conversion.
class LineSplitter {
public:
    // The expected size of the whole text, so that the list is sized once.
    explicit LineSplitter(std::size_t expectedBytes);

    void add(std::string_view piece);
    // All the lines; the splitter is spent.
    LineList finish();

private:
    void take(std::string_view line);

    LineList lines_;
    std::vector<std::size_t> nonAscii_;  // indexes of lines with bytes beyond ASCII
    std::string partial_;                // the unfinished line of the last piece
    bool afterCr_ = false;               // the last piece ended in CR: a leading LF is its pair
};

}  // namespace vez
