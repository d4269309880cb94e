#pragma once
// Rows into a table through COPY in text format, handed to the server a piece at a time while
// they are made, so the server parses one piece while the next is read from the files and the
// memory used does not grow with the rows.

#include <string>
#include <string_view>

#include "lab/pg.h"

namespace vez::lab {

class CopyStream {
public:
    // `sql`: "COPY table (columns) FROM STDIN". Nothing is sent before the first row.
    CopyStream(Pg& db, std::string sql) : db_(db), sql_(std::move(sql)) {}
    // The row being made: fields go in with text()/number(), separated by tab().
    std::string& row() { return buffer_; }
    void tab() { buffer_.push_back('\t'); }
    // A text field, its tabs, line ends and backslashes escaped.
    void text(std::string_view v);
    void null() { buffer_.append("\\N"); }
    void endRow();
    // Sends what is left and ends the COPY; the number of rows.
    long long finish();
    long long rows() const { return rows_; }

private:
    void send();

    Pg& db_;
    std::string sql_;
    std::string buffer_;
    bool begun_ = false;
    long long rows_ = 0;
};

}  // namespace vez::lab
