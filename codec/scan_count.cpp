#include "codec/scan_count.h"

#include <cstring>

namespace {

constexpr int kEnd = -1;
constexpr int kStartOfImage = 0xD8;
constexpr int kEndOfImage = 0xD9;
constexpr int kStartOfScan = 0xDA;

// The data seen through one buffer that moves forward only.
class ByteCursor {
 public:
  ByteCursor(ReadBytesAt read, void* source) : read_(read), source_(source) {}
  ByteCursor(const ByteCursor&) = delete;
  ByteCursor& operator=(const ByteCursor&) = delete;

  int next() {
    if (at_ == end_ && !refill()) return kEnd;
    return buffer_[at_++];
  }

  void skip(std::uint64_t count) {
    if (count <= end_ - at_) {
      at_ += static_cast<std::size_t>(count);
      return;
    }
    buffer_offset_ += at_ + count;  // beyond the buffer: nothing between is read
    at_ = end_ = 0;
  }

  // Moves up to the next 0xFF byte; false at the end of the data.
  bool skip_to_ff() {
    for (;;) {
      const void* found = std::memchr(buffer_ + at_, 0xFF, end_ - at_);
      if (found != nullptr) {
        at_ = static_cast<std::size_t>(static_cast<const unsigned char*>(found) - buffer_);
        return true;
      }
      at_ = end_;
      if (!refill()) return false;
    }
  }

 private:
  bool refill() {
    buffer_offset_ += end_;
    at_ = 0;
    end_ = read_(source_, buffer_offset_, buffer_, sizeof buffer_);
    if (end_ > sizeof buffer_) end_ = 0;  // a reader that claims more than it was given
    return end_ != 0;
  }

  ReadBytesAt read_;
  void* source_;
  unsigned char buffer_[65536];
  std::uint64_t buffer_offset_ = 0;  // of buffer_[0]
  std::size_t at_ = 0;
  std::size_t end_ = 0;
};

// The code of the next marker: stuffed zeros and restart markers in entropy-coded
// data, fill bytes and other bytes between markers are passed over.
int next_marker(ByteCursor& data) {
  for (;;) {
    if (!data.skip_to_ff()) return kEnd;
    data.next();
    int code = data.next();
    while (code == 0xFF) code = data.next();
    if (code == 0x00 || (code >= 0xD0 && code <= 0xD7)) continue;
    return code;
  }
}

bool has_no_length(int code) { return code == 0x01 || code == kStartOfImage; }

}  // namespace

int count_scans(ReadBytesAt read, void* source, int stop_after) {
  ByteCursor data(read, source);
  if (data.next() != 0xFF || data.next() != kStartOfImage) return -1;
  int scans = 0;
  for (;;) {
    int code = next_marker(data);
    if (code == kEnd || code == kEndOfImage) return scans;
    if (has_no_length(code)) continue;
    int high = data.next();
    int low = data.next();
    if (low == kEnd) return scans;
    int length = high << 8 | low;
    if (length < 2) return scans;  // the library refuses the file itself
    data.skip(static_cast<std::uint64_t>(length - 2));
    if (code == kStartOfScan && ++scans > stop_after) return scans;
  }
}
