// The lines of a text by pages: the viewer of reports and results files moves
// over a text line by line and looks only at the lines on the screen, whether
// the text is in memory or in a file of any size read a block at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tui {

// Where the viewer reads a file's bytes.
class TextSource {
 public:
  virtual ~TextSource() = default;
  // Up to count bytes at offset: the number read, 0 at the end, or -1 and errno.
  virtual long ReadAt(std::uint64_t offset, char* buffer, std::size_t count) = 0;
};

// The text the pager moves over, line by line.  A line is named by a position
// that grows along the text (a byte offset in a file, an index in memory); only
// the lines on the screen are ever looked at, so that opening a page costs the
// same at any size of the text.
class LineStore {
 public:
  using Pos = std::uint64_t;
  static constexpr std::size_t kMaxLine = 255;  // longer lines are cut when read

  virtual ~LineStore() = default;
  virtual bool Empty() = 0;
  virtual Pos First() = 0;
  virtual Pos Last() = 0;  // the last line (the text is not empty)
  virtual std::optional<Pos> Next(Pos line) = 0;
  virtual std::optional<Pos> Prev(Pos line) = 0;
  // The line's text, cut to kMaxLine bytes; valid until the next call.
  virtual std::string_view Line(Pos line) = 0;
  // True once when lines were lost since the last call (a read failed).
  virtual bool Shrank() { return false; }
};

// Lines already in memory.
class MemoryLines final : public LineStore {
 public:
  explicit MemoryLines(const std::vector<std::string>& lines) : lines_(lines) {}
  bool Empty() override { return lines_.empty(); }
  Pos First() override { return 0; }
  Pos Last() override { return lines_.size() - 1; }
  std::optional<Pos> Next(Pos line) override {
    if (line + 1 >= lines_.size()) return std::nullopt;
    return line + 1;
  }
  std::optional<Pos> Prev(Pos line) override {
    if (line == 0) return std::nullopt;
    return line - 1;
  }
  std::string_view Line(Pos line) override { return std::string_view(lines_[line]).substr(0, kMaxLine); }

 private:
  const std::vector<std::string>& lines_;
};

// A file's bytes read a block at a time, as the lines on the screen need them,
// with a few blocks kept.  A line ends at LF, CR LF or a lone CR; a last line
// without a line end counts.  Where a read fails, the text ends: the bytes
// before it stand.
class FileLines final : public LineStore {
 public:
  // The blocks' memory is taken as it is, not cleared (new char[n], not
  // new char[n]()): every byte looked at was read into it first.
  FileLines(TextSource& source, std::uint64_t size)
      : source_(source), limit_(size), memory_(new char[kSlots * kBlock]) {}

  // Reads the first bytes; false when a read fails before any (a file that
  // ends at once is only empty).
  bool Open();

  bool Empty() override { return limit_ == 0; }
  Pos First() override { return 0; }
  Pos Last() override;
  std::optional<Pos> Next(Pos line) override;
  std::optional<Pos> Prev(Pos line) override;
  std::string_view Line(Pos line) override;
  bool Shrank() override;

 private:
  static constexpr std::size_t kBlock = 64 * 1024;
  static constexpr std::size_t kSlots = 8;
  static constexpr std::uint64_t kNoBlock = ~std::uint64_t{0};

  struct Slot {
    std::uint64_t block = kNoBlock;
    std::size_t length = 0;  // bytes read into it
    std::uint64_t used = 0;  // for replacing the one used longest ago
  };

  static const char* FindLineEnd(const char* begin, const char* end);

  // The block that holds the byte at `at`: its bytes, its offset and how many
  // of them are text; nullptr past the end of the text.
  const char* Bytes(std::uint64_t at, std::uint64_t& start, std::size_t& length);

  char* Memory(const Slot& slot) { return memory_.get() + (&slot - slots_) * kBlock; }

  // Reads `wanted` bytes at `start`; where the file fails or ends early the
  // text ends there.
  std::size_t Read(char* buffer, std::uint64_t start, std::size_t wanted);

  int ByteAt(std::uint64_t at);

  // The offset of the line end after `line`, or the end of the text.
  std::uint64_t LineEnd(std::uint64_t at);

  // The start of the line whose text ends at `end`: just after the line end
  // before it, or the start of the text.
  std::uint64_t LineStartBefore(std::uint64_t end);

  TextSource& source_;
  std::uint64_t limit_;  // the end of the text: the file's size, or where a read failed
  bool shrank_ = false;
  bool failed_ = false;  // a read failed (rather than the file ending early)
  std::unique_ptr<char[]> memory_;
  Slot slots_[kSlots];
  std::uint64_t clock_ = 0;
  std::string line_;
};

}  // namespace tui
