#pragma once
// Rows into a table through COPY, handed to the server a piece at a time while they are made, so
// the server takes in one piece while the next is read from the files and the memory used does
// not grow with the rows. The text format for most tables; the binary one where rows are many
// (the server then parses no numbers).

#include <cstdint>
#include <string>
#include <string_view>

#include "lab/pg.h"

namespace vez::lab {

enum class CopyFormat { Text, Binary };

class CopyStream {
public:
    // `sql`: "COPY table (columns) FROM STDIN" (the format option is added). Nothing is sent
    // before the first row.
    CopyStream(Pg& db, std::string sql, CopyFormat format = CopyFormat::Text);

    // Text rows: the row being made, fields separated by tabs (fields that need no escapes).
    std::string& row() { return buffer_; }

    // Binary rows: the number of fields, then each field.
    void tuple(int fields);
    void int16(std::int16_t v);
    void int32(std::int32_t v);
    void int64(std::int64_t v);
    void float8(double v);
    void bytes(std::string_view v);

    void endRow();
    // Sends what is left and ends the COPY; the number of rows.
    long long finish();

private:
    void send();
    void bigEndian(std::uint64_t v, int bytes);

    Pg& db_;
    std::string sql_;
    CopyFormat format_;
    std::string buffer_;
    bool begun_ = false;
    long long rows_ = 0;
};

}  // namespace vez::lab
