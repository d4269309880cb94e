/*
 * Gathers rows in one buffer and passes it to the connection whenever a finished row brings it to
 * the piece size. The field writers only append; endRow() counts the row and decides about
 * sending, so pieces are cut between rows. The COPY command goes out with the first piece, and
 * finish() has to be called to send the remainder and end the command.
 */
#include "lab/copy_stream.h"

#include <cstring>

namespace vez::lab {
namespace {

constexpr std::size_t kPieceBytes = 1 << 18;
// The binary format's signature, flags and header extension length.
constexpr std::string_view kBinaryHeader{"PGCOPY\n\xff\r\n\0\0\0\0\0\0\0\0\0", 19};

}  // namespace

CopyStream::CopyStream(Pg& db, std::string sql, CopyFormat format)
    : db_(db), sql_(std::move(sql)), format_(format) {
    if (format_ == CopyFormat::Binary) {
        sql_ += " WITH (FORMAT binary)";
        // Waits in the buffer and leaves ahead of the first row; a stream without rows drops it
        // unsent.
        buffer_.append(kBinaryHeader);
    }
}

void CopyStream::bigEndian(std::uint64_t v, int bytes) {
    // Highest byte first, whatever the machine's own order: 258 in two bytes is pushed as 1, then
    // 2.
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) {
        buffer_.push_back(static_cast<char>((v >> shift) & 0xff));
    }
}

void CopyStream::tuple(int fields) { bigEndian(static_cast<std::uint16_t>(fields), 2); }

void CopyStream::int16(std::int16_t v) {
    // A binary field starts with its length in four bytes, so this value takes six bytes in all.
    bigEndian(2, 4);
    bigEndian(static_cast<std::uint16_t>(v), 2);
}

void CopyStream::int32(std::int32_t v) {
    bigEndian(4, 4);
    bigEndian(static_cast<std::uint32_t>(v), 4);
}

void CopyStream::int64(std::int64_t v) {
    bigEndian(8, 4);
    bigEndian(static_cast<std::uint64_t>(v), 8);
}

void CopyStream::float8(double v) {
    std::uint64_t bits = 0;
    // Takes the double's bit pattern; a cast would convert the number and lose its fraction.
    std::memcpy(&bits, &v, sizeof bits);
    bigEndian(8, 4);
    bigEndian(bits, 8);
}

void CopyStream::bytes(std::string_view v) {
    bigEndian(static_cast<std::uint32_t>(v.size()), 4);
    buffer_.append(v);
}

void CopyStream::endRow() {
    if (format_ == CopyFormat::Text) buffer_.push_back('\n');
    ++rows_;
    if (buffer_.size() >= kPieceBytes) send();
}

void CopyStream::send() {
    if (!begun_) {
        db_.copyBegin(sql_);
        begun_ = true;
    }
    db_.copyData(buffer_);
    buffer_.clear();
}

long long CopyStream::finish() {
    // Without a row no COPY was begun, so there is none to end.
    if (rows_ == 0) return 0;
    // Stands where the next row's field count would be and reads as -1 in 16 bits.
    if (format_ == CopyFormat::Binary) bigEndian(0xffff, 2);  // the trailer
    send();
    db_.copyEnd();
    begun_ = false;
    return rows_;
}

}  // namespace vez::lab
