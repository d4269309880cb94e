#include "lab/copy_stream.h"

namespace vez::lab {
namespace {

constexpr std::size_t kPieceBytes = 1 << 18;

}  // namespace

void CopyStream::text(std::string_view v) {
    for (const char ch : v) {
        switch (ch) {
            case '\\': buffer_.append("\\\\"); break;
            case '\t': buffer_.append("\\t"); break;
            case '\n': buffer_.append("\\n"); break;
            case '\r': buffer_.append("\\r"); break;
            default: buffer_.push_back(ch);
        }
    }
}

void CopyStream::endRow() {
    buffer_.push_back('\n');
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
    if (!buffer_.empty()) send();
    if (begun_) db_.copyEnd();
    begun_ = false;
    return rows_;
}

}  // namespace vez::lab
