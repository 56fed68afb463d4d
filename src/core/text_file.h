// Text files as the program keeps them: CP866 bytes, lines ended by CR LF.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace core {

// What a read error after the first bytes means to the reader.
enum class ReadError {
  kFails,         // the file counts as unreadable (a printout must not be cut short)
  kKeepWhatWasRead,  // the lines read up to then stand (the viewers)
};

// The most a text file read whole may hold (the help file, a catalogue, a
// results file being printed): far more than any real one.  A larger file is
// refused, never read.
inline constexpr std::uint64_t kMaxTextFileBytes = std::uint64_t{64} << 20;

// Opens a file for reading the safe way: the open never waits (a FIFO, a
// device), and only a regular file is kept open (a symbolic link to one is
// followed).  The descriptor, or -1 with the reason (CP866) in reason and
// errno set (EISDIR for a folder, 0 for anything else that is no regular
// file).
int OpenRegularForReading(const std::string& path, std::string& reason);

// Reads a text file into lines; a line ends at LF, CR LF or a lone CR, and
// the line-end characters are not part of the line.  A last line without a line
// end counts.  Only a regular file of at most kMaxTextFileBytes is read
// (OpenRegularForReading), line by line.  nullopt when the file cannot be
// opened or read, is no regular file or is larger (errno tells why, EFBIG
// for the size; reason, when given, gets it in the user's words); a read
// error part of the way through as `on_error` says.
std::optional<std::vector<std::string>> ReadTextLines(const std::string& path, ReadError on_error = ReadError::kFails,
                                                      std::string* reason = nullptr);
// The same from an open descriptor, which stays open: at most
// kMaxTextFileBytes are taken from it, and more fails with EFBIG.
std::optional<std::vector<std::string>> ReadTextLines(int fd, ReadError on_error);
// The reason a larger file is refused, in the user's words (CP866).
std::string DescribeTooLarge();

// Splits a byte buffer into lines by the same rule.
std::vector<std::string> SplitTextLines(std::string_view bytes);

// Appends one line and its CR LF.
void AppendLine(std::string& out, std::string_view line);

}  // namespace core

namespace core {

// A file as the file system tells it apart from any other: it is still "the
// same file" while the name leads to this device and inode.
struct FileIdentity {
  unsigned long long device = 0;
  unsigned long long inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// A file kept open (for reading) while the program needs to know it again:
// as long as it is held, its inode cannot be given to a file put in its place.
class HeldFile {
 public:
  HeldFile() = default;
  ~HeldFile();
  HeldFile(HeldFile&& other) noexcept;
  HeldFile& operator=(HeldFile&& other) noexcept;
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  // Holds the regular file path names now if it is the file of identity.
  static HeldFile Hold(const std::string& path, const FileIdentity& identity);
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// What a name leads to now, without following a symbolic link at its end.
enum class NameKind { kMissing, kRegular, kLink, kFolder, kFifo, kDevice, kOther, kUnknown };
// kUnknown when the name cannot be looked at (errno_out, when given, tells why).
NameKind KindOfName(const std::string& path, int* errno_out = nullptr);
// "это символическая ссылка", "это канал (FIFO)" ... (CP866); empty for a
// missing or regular file.
std::string DescribeKind(NameKind kind);

// Opens a file for writing the safe way: never through a symbolic link, never
// waiting on a FIFO or a device (the open does not block), and only when it is
// a regular file.  create: make it when missing; exclusive: only a new file.
// The descriptor, or -1 with the reason (CP866) in reason.
int OpenRegularForWriting(const std::string& path, bool create, bool exclusive, bool append,
                          std::string& reason);

// Writes bytes to a file that must not exist yet.  On any failure nothing is
// left behind.  identity, when given, gets the new file's identity.
std::optional<std::string> CreateFileBytes(const std::string& path, std::string_view bytes,
                                           FileIdentity* identity = nullptr);
// Puts bytes in place of a regular file or a name that is free: written to a
// new file in the same folder first and renamed over the name, so that the old
// file stays whole when writing fails.  A folder, FIFO, device or link of that
// name is refused and left alone.
std::optional<std::string> ReplaceFileBytes(const std::string& path, std::string_view bytes,
                                            FileIdentity* identity = nullptr);
// Appends bytes to a regular file.  With expected, the file must still be that
// very file (not removed, not replaced by another file or a link); without it
// a missing file is created.  identity, when given, gets the file's identity.
std::optional<std::string> AppendFileBytes(const std::string& path, std::string_view bytes,
                                           const FileIdentity* expected = nullptr,
                                           FileIdentity* identity = nullptr);

// Writes bytes to a file (ReplaceFileBytes) or appends them (AppendFileBytes
// without an expected identity).  Returns the reason of a failure in the
// user's words, nothing on success.  An append is one write of all the bytes;
// when it falls short (a full disk) the file is cut back to its old length and
// the reason says so, so that the file never keeps half of what was appended.
std::optional<std::string> WriteFileBytes(const std::string& path, std::string_view bytes,
                                          bool append);

// A temporary file next to path (same folder, so that a rename moves it over
// path), created new and empty, 0666 less the umask.  The descriptor, or -1 with
// errno; temp_path gets its name.
int CreateTemporaryBeside(const std::string& path, std::string& temp_path);
// Renames the finished temporary file over path, unless path is now something
// that is not a regular file or a symbolic link (a folder, a FIFO, a device):
// then the temporary file is removed and the reason given.
std::optional<std::string> RenameOver(const std::string& temp_path, const std::string& path);

// The reason for an errno value in the language chosen at start, CP866 ("нет
// такого файла или каталога", "no such file or folder").
std::string DescribeError(int errno_value);

// A file operation that failed, in the user's words (CP866) for the red box:
// what was being done ("Не удалось создать файл") and why (DescribeError or
// our own words).
struct FileFailure {
  std::string action;
  std::string reason;
};

}  // namespace core
