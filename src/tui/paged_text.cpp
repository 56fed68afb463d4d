#include "tui/paged_text.h"

#include <algorithm>
#include <cerrno>
#include <utility>

namespace tui {

bool FileLines::Open() {
  if (limit_ == 0) return true;
  std::uint64_t start = 0;
  std::size_t length = 0;
  return Bytes(0, start, length) != nullptr || !failed_;
}

FileLines::Pos FileLines::Last() {
  const std::uint64_t end = limit_;
  const int last = ByteAt(end - 1);
  if (last != '\n' && last != '\r') return LineStartBefore(end);
  return LineStartBefore(last == '\n' && end >= 2 && ByteAt(end - 2) == '\r' ? end - 2 : end - 1);
}

std::optional<FileLines::Pos> FileLines::Next(Pos line) {
  const std::uint64_t end = LineEnd(line);
  if (end >= limit_) return std::nullopt;
  const std::uint64_t next = end + ((ByteAt(end) == '\r' && ByteAt(end + 1) == '\n') ? 2 : 1);
  if (next >= limit_) return std::nullopt;
  return next;
}

std::optional<FileLines::Pos> FileLines::Prev(Pos line) {
  if (line == 0 || line > limit_) return std::nullopt;
  // The line end before the line: LF, CR LF or CR.
  const bool crlf = ByteAt(line - 1) == '\n' && line >= 2 && ByteAt(line - 2) == '\r';
  return LineStartBefore(crlf ? line - 2 : line - 1);
}

std::string_view FileLines::Line(Pos line) {
  line_.clear();
  std::uint64_t at = line;
  while (line_.size() < kMaxLine && at < limit_) {
    std::uint64_t start = 0;
    std::size_t length = 0;
    const char* block = Bytes(at, start, length);
    if (block == nullptr) break;
    const std::size_t from = static_cast<std::size_t>(at - start);
    const std::size_t room = std::min(length - from, kMaxLine - line_.size());
    const char* begin = block + from;
    const char* end = FindLineEnd(begin, begin + room);
    line_.append(begin, end);
    if (end != begin + room) break;
    at += room;
  }
  return line_;
}

bool FileLines::Shrank() { return std::exchange(shrank_, false); }

const char* FileLines::FindLineEnd(const char* begin, const char* end) {
  return std::find_if(begin, end, [](char c) { return c == '\n' || c == '\r'; });
}

const char* FileLines::Bytes(std::uint64_t at, std::uint64_t& start, std::size_t& length) {
  if (at >= limit_) return nullptr;
  const std::uint64_t block = at / kBlock;
  start = block * kBlock;
  Slot* slot = nullptr;
  for (Slot& s : slots_)
    if (s.block == block) slot = &s;
  if (slot == nullptr) {
    slot = &slots_[0];
    for (Slot& s : slots_)
      if (s.used < slot->used) slot = &s;
    slot->block = block;
    slot->length = Read(Memory(*slot), start, static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, limit_ - start)));
  }
  slot->used = ++clock_;
  if (at >= limit_) return nullptr;  // the read failed before it
  length = static_cast<std::size_t>(std::min<std::uint64_t>(slot->length, limit_ - start));
  return Memory(*slot);
}

std::size_t FileLines::Read(char* buffer, std::uint64_t start, std::size_t wanted) {
  std::size_t done = 0;
  while (done < wanted) {
    const long n = source_.ReadAt(start + done, buffer + done, wanted - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      failed_ = failed_ || n < 0;
      limit_ = std::min(limit_, start + done);
      shrank_ = true;
      break;
    }
  }
  return done;
}

int FileLines::ByteAt(std::uint64_t at) {
  std::uint64_t start = 0;
  std::size_t length = 0;
  const char* block = Bytes(at, start, length);
  return block == nullptr ? -1 : static_cast<unsigned char>(block[at - start]);
}

std::uint64_t FileLines::LineEnd(std::uint64_t at) {
  while (at < limit_) {
    std::uint64_t start = 0;
    std::size_t length = 0;
    const char* block = Bytes(at, start, length);
    if (block == nullptr) break;
    const char* end = FindLineEnd(block + (at - start), block + length);
    if (end != block + length) return start + static_cast<std::uint64_t>(end - block);
    at = start + length;
  }
  return limit_;
}

std::uint64_t FileLines::LineStartBefore(std::uint64_t end) {
  while (end > 0) {
    std::uint64_t start = 0;
    std::size_t length = 0;
    const char* block = Bytes(end - 1, start, length);
    if (block == nullptr) return std::min(end, limit_);
    for (std::size_t i = static_cast<std::size_t>(end - start); i-- > 0;)
      if (block[i] == '\n' || block[i] == '\r') return start + i + 1;
    end = start;
  }
  return 0;
}

}  // namespace tui
