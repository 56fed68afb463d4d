#include "batch/document.h"

#include <fcntl.h>
#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
#include <poll.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <iostream>
#include <istream>
#include <new>
#include <optional>
#include <set>
#include <streambuf>
#include <string>
#include <vector>

#include "batch/memory_reserve.h"
#include "batch/shortest_digits.h"
#include "core/cp866.h"
#include "core/float_text.h"
#include "core/messages.h"

namespace batch {

namespace {

constexpr std::size_t kMaxText = 255;

// What a document's value is, for a message.
std::string Describe(const Json& value) {
  if (const auto n = NumberOf(value)) return ValueText(*n);
  if (value.is_string()) return Quoted(value.get_ref<const std::string&>());
  // Arrays and objects by their kind alone: they may nest very deep.
  if (value.is_array()) return "an array [...]";
  if (value.is_object()) return "an object {...}";
  return value.dump();  // true, false, null
}

std::string WithUnit(const std::string& number, std::string_view unit) {
  return unit.empty() ? number : number + " " + std::string(unit);
}

std::string Join(const std::vector<std::string_view>& names) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += ", ";
    out += names[i];
  }
  return out;
}

// The UTF-8 sequence at text[i] and its length (1 for a byte that starts none).
std::size_t SequenceLength(std::string_view text, std::size_t i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  const std::size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF8 ? 4 : 1;
  if (i + length > text.size()) return 1;
  for (std::size_t k = 1; k < length; ++k)
    if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 1;
  return length;
}

// Appends text[i..i+length) escaped when it is a control character: the C0
// controls, DEL and the C1 controls (U+0080..U+009F), and stray bytes.
void AppendEscaped(std::string& out, std::string_view text, std::size_t i, std::size_t length) {
  const auto c = static_cast<unsigned char>(text[i]);
  char code[16];
  if (length == 1 && (c < 0x20 || c == 0x7F)) {
    switch (c) {
      case '\n': out += "\\n"; return;
      case '\r': out += "\\r"; return;
      case '\t': out += "\\t"; return;
      default: break;
    }
    std::snprintf(code, sizeof code, "\\u%04x", c);
    out += code;
  } else if (length == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
    std::snprintf(code, sizeof code, "\\u%04x", static_cast<unsigned char>(text[i + 1]));
    out += code;
  } else if (length == 1 && c >= 0x80) {
    std::snprintf(code, sizeof code, "\\x%02x", c);  // not UTF-8: shown, not sent
    out += code;
  } else {
    out.append(text.substr(i, length));
  }
}

// The reader's reason quotes a piece of the document in '...' ("last read:
// '...'", "number overflow parsing '...'"), which may be a whole long string
// or number: shortened as a quoted value is.
std::string SafeReason(std::string_view reason) {
  std::size_t start = std::string_view::npos;
  for (const std::string_view marker : {"last read: '", "overflow parsing '", "underflow parsing '"}) {
    if (const std::size_t at = reason.find(marker); at != std::string_view::npos) {
      start = at + marker.size();
      break;
    }
  }
  if (start == std::string_view::npos) return EscapeControls(reason);
  const std::size_t end = reason.rfind('\'');
  if (end == std::string_view::npos || end < start) return EscapeControls(reason);
  const std::string inner = Quoted(reason.substr(start, end - start));
  return EscapeControls(reason.substr(0, start)) + inner.substr(1, inner.size() - 2) + "'" +
         EscapeControls(reason.substr(end + 1));
}

// Line and column of a byte offset, for a message.
std::string PlaceOf(const std::string& text, std::size_t offset) {
  std::size_t line = 1, column = 1;
  for (std::size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

struct TooDeep {};
// A number too small to be told from zero (1e-99999), refused as one too
// large is: it is not the zero it would silently become.
struct Underflow {
  std::string text;
};

// Whether a number's text has a digit other than 0 before its exponent.
bool HasNonZeroDigit(std::string_view text) {
  for (const char c : text) {
    if (c == 'e' || c == 'E') return false;
    if (c >= '1' && c <= '9') return true;
  }
  return false;
}

}  // namespace

std::string EscapeControls(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t length = SequenceLength(utf8, i);
    AppendEscaped(out, utf8, i, length);
    i += length;
  }
  return out;
}

std::string Quoted(std::string_view utf8) {
  std::string out = "\"";
  std::size_t characters = 0, i = 0;
  for (; i < utf8.size() && characters < kMaxQuoted; ++characters) {
    const std::size_t length = SequenceLength(utf8, i);
    AppendEscaped(out, utf8, i, length);
    i += length;
  }
  if (i < utf8.size()) out += "…";
  return out + "\"";
}

namespace {

// Builds the document as the library's own reader does, and watches as it
// goes: a field given twice in one object would otherwise keep its last value
// without a word (the document says two things, and neither is taken), and
// nesting beyond the limit is refused when it is met.  (The library's reader
// with a callback looks through the whole enclosing array after every value:
// an array of many objects would take hours.)
class DocumentReader {
 public:
  explicit DocumentReader(Json& result) : dom_(result, /*allow_exceptions=*/true) {}

  // Each value first looks whether memory has run out (the reserve given
  // up): the reading stops there, while the reserve's room is still free for
  // letting the values go.
  bool null() { return CheckMemory(), dom_.null(); }
  bool boolean(bool value) { return CheckMemory(), dom_.boolean(value); }
  bool number_integer(Json::number_integer_t value) { return CheckMemory(), dom_.number_integer(value); }
  bool number_unsigned(Json::number_unsigned_t value) { return CheckMemory(), dom_.number_unsigned(value); }
  bool number_float(Json::number_float_t value, const Json::string_t& text) {
    CheckMemory();
    if (value == 0 && HasNonZeroDigit(text)) throw Underflow{text};
    return dom_.number_float(value, text);
  }
  bool string(Json::string_t& value) { return CheckMemory(), dom_.string(value); }
  bool binary(Json::binary_t& value) { return CheckMemory(), dom_.binary(value); }
  bool start_object(std::size_t size) {
    CheckMemory();
    Enter();
    keys_.emplace_back();
    return dom_.start_object(size);
  }
  bool key(Json::string_t& name) {
    CheckMemory();
    if (!keys_.back().insert(name).second && twice.empty()) twice = name;
    return dom_.key(name);
  }
  bool end_object() {
    keys_.pop_back();
    --depth_;
    return dom_.end_object();
  }
  bool start_array(std::size_t size) {
    CheckMemory();
    Enter();
    return dom_.start_array(size);
  }
  bool end_array() {
    --depth_;
    return dom_.end_array();
  }
  template <typename Exception>
  bool parse_error(std::size_t position, const std::string& token, const Exception& e) {
    return dom_.parse_error(position, token, e);  // throws it
  }

  std::string twice;  // the first field given twice

 private:
  void Enter() {
    if (++depth_ > kMaxDocumentDepth) throw TooDeep{};
  }

  nlohmann::detail::json_sax_dom_parser<Json> dom_;
  std::vector<std::set<std::string>> keys_;  // the names seen, one set per open object
  int depth_ = 0;
};

}  // namespace

void ReleaseDocument(Json& value) noexcept {
  if (value.is_array()) {
    auto& items = value.get_ref<Json::array_t&>();
    while (!items.empty()) {
      ReleaseDocument(items.back());
      items.pop_back();
    }
  } else if (value.is_object()) {
    auto& fields = value.get_ref<Json::object_t&>();
    while (!fields.empty()) {
      ReleaseDocument(fields.back().second);
      fields.pop_back();
    }
  }
}

namespace {

// The reader's failure being handled (an underflow, a nesting too deep, a
// syntax error) told as the document's "malformed JSON".
[[noreturn]] void TellMalformed(std::string_view document_name) {
  const std::string malformed = std::string(document_name) + ": malformed JSON: ";
  try {
    throw;
  } catch (const Underflow& u) {
    throw BatchError(malformed + SafeReason("number underflow parsing '" + u.text + "'"));
  } catch (const TooDeep&) {
    throw BatchError(malformed + "arrays and objects nested deeper than " + std::to_string(kMaxDocumentDepth) +
                     " levels");
  } catch (const Json::exception& e) {
    // A syntax error, and also a number beyond the reader's range (1e99999).
    std::string reason = e.what();
    // "[json.exception.parse_error.101] parse error at line 1, column 2: ..."
    if (const auto bracket = reason.find("] "); reason.starts_with("[json.") && bracket != std::string::npos)
      reason = reason.substr(bracket + 2);
    throw BatchError(malformed + SafeReason(reason));
  }
}

}  // namespace

Json ParseDocument(const std::string& text, std::string_view document_name) {
  // The reader takes a NUL byte for the end of the text: what follows would
  // be ignored without a word.
  if (const std::size_t nul = text.find('\0'); nul != std::string::npos)
    throw BatchError(std::string(document_name) + ": malformed JSON: a NUL byte at " + PlaceOf(text, nul));
  try {
    Json document;
    DocumentReader reader(document);
    try {
      Json::sax_parse(text, &reader);
    } catch (const std::bad_alloc&) {
      ReleaseDocument(document);  // with the little memory there is now
      throw;
    }
    if (!reader.twice.empty())
      throw BatchError(std::string(document_name) + ": the field " + Quoted(reader.twice) +
                       " is given twice in one object");
    return document;
  } catch (const Underflow&) {
    TellMalformed(document_name);
  } catch (const TooDeep&) {
    TellMalformed(document_name);
  } catch (const Json::exception&) {
    TellMalformed(document_name);
  }
}

namespace {

std::string TooLarge(const std::string& name) {
  return "the document " + name + " is larger than " + std::to_string(kMaxDocumentBytes >> 20) + " MB; it is not read";
}

// A calculation's own failure out of the reader's way (each's exceptions are
// none of the reader's).
struct EachFailed {
  std::exception_ptr failure;
};

// A document's bytes as they are read, for the JSON reader: a file or the
// process's own standard input by read(2), or another stream; the line and
// column of every byte kept for messages, a NUL byte stopped at (the reader
// would take it for the end), and the limit on the size kept -- for the whole
// document, or from StartCalculation on for one calculation.
class Source : public std::streambuf {
 public:
  Source(const std::string& name, std::istream& in, std::string_view document_name, bool lines,
         const std::function<void()>& idle)
      : in_(in), document_name_(document_name), lines_(lines), idle_(idle) {
    setg(buffer_, buffer_, buffer_);
    if (name == "-") {
      shown_ = "on standard input";
      if (&in == &std::cin) fd_ = STDIN_FILENO;
      return;
    }
    shown_ = EscapeControls(name);
    fd_ = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd_ < 0) throw BatchError("cannot read the document " + shown_ + ": " + std::strerror(errno));
    own_fd_ = true;
    struct stat st {};
    // A regular file over the limit is refused from its size, unless it is an
    // array or JSON Lines, whose limit is for each calculation alone.
    oversized_ = ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) &&
                 static_cast<unsigned long long>(st.st_size) > kMaxDocumentBytes;
  }
  ~Source() override {
    if (own_fd_) ::close(fd_);
  }
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;

  std::size_t Position() const { return before_ + static_cast<std::size_t>(gptr() - eback()); }
  // From the byte just read on, what is read is kept, until EndCapture hands
  // it over, up to the byte just read.
  void StartCapture() {
    capture_.clear();
    capture_from_ = gptr() - 1;
  }
  std::string EndCapture() {
    capture_.append(capture_from_, static_cast<std::size_t>(gptr() - capture_from_));
    capture_from_ = nullptr;
    return std::move(capture_);
  }
  // From here on the limit is that of calculation `number` alone.
  void StartCalculation(std::size_t number) {
    limit_from_ = Position();
    number_ = number;
  }

  // Refuses what has been read since the limit was last set when it is more
  // than the limit (and `allowance` bytes: a line's end).
  void CheckLimit(std::size_t allowance = 0) const {
    if (Position() - limit_from_ <= kMaxDocumentBytes + allowance) return;
    if (number_ == 0) throw BatchError(TooLarge(shown_));
    throw BatchError(std::string(document_name_) + ": calculation " + std::to_string(number_) + " is larger than " +
                     std::to_string(kMaxDocumentBytes >> 20) + " MB; it is not read");
  }

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (egptr() < buffer_ + valid_) throw BatchError(NulAt(Position()));  // the NUL a fill stopped at
    CheckLimit();
    CountLines(eback(), egptr());
    before_ += static_cast<std::size_t>(egptr() - eback());
    if (capture_from_ != nullptr) {
      capture_.append(capture_from_, static_cast<std::size_t>(egptr() - capture_from_));
      capture_from_ = buffer_;
    }
    valid_ = Fill();
    const char* nul = static_cast<const char*>(std::memchr(buffer_, '\0', valid_));
    const std::size_t given = nul == nullptr ? valid_ : static_cast<std::size_t>(nul - buffer_);
    setg(buffer_, buffer_, buffer_ + given);
    if (first_ && valid_ > 0) {
      first_ = false;
      if (oversized_ && !lines_ && FirstNonBlank() != '[') throw BatchError(TooLarge(shown_));
    }
    if (given == 0 && valid_ > 0) throw BatchError(NulAt(Position()));
    return valid_ == 0 ? traits_type::eof() : traits_type::to_int_type(*gptr());
  }

 private:
  std::size_t Fill() {
    if (fd_ >= 0) {
#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
      // Nothing to read yet (a pipe whose writer is slow): what has been
      // read is seen through first.
      pollfd ready{fd_, POLLIN, 0};
      if (idle_ && ::poll(&ready, 1, 0) == 0) {
        try {
          idle_();
        } catch (...) {
          throw EachFailed{std::current_exception()};
        }
      }
#endif
      for (;;) {
        const ssize_t n = ::read(fd_, buffer_, sizeof buffer_);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno == EINTR) continue;
        const int error = errno;
        if (own_fd_) throw BatchError("cannot read the document " + shown_ + ": " + std::strerror(error));
        throw BatchError(std::string("cannot read the document from standard input: ") + std::strerror(error));
      }
    }
    in_.read(buffer_, sizeof buffer_);
    if (in_.bad()) throw BatchError("cannot read the document from standard input");
    return static_cast<std::size_t>(in_.gcount());
  }

  char FirstNonBlank() const {
    for (std::size_t i = 0; i < valid_; ++i)
      if (buffer_[i] != ' ' && buffer_[i] != '\t' && buffer_[i] != '\n' && buffer_[i] != '\r') return buffer_[i];
    return ' ';
  }

  void CountLines(const char* from, const char* to) {
    for (const char* p = from; p < to; ++p)
      if (*p == '\n') {
        ++line_;
        line_start_ = before_ + static_cast<std::size_t>(p - eback()) + 1;
      }
  }

  std::string NulAt(std::size_t offset) {
    CountLines(eback(), gptr());
    before_ += static_cast<std::size_t>(gptr() - eback());
    setg(gptr(), gptr(), gptr());
    return std::string(document_name_) + ": malformed JSON: a NUL byte at line " + std::to_string(line_) + ", column " +
           std::to_string(offset - line_start_ + 1);
  }

  std::istream& in_;
  std::string_view document_name_;
  bool lines_;
  const std::function<void()>& idle_;
  std::string shown_;
  int fd_ = -1;
  bool own_fd_ = false;
  bool oversized_ = false;
  bool first_ = true;
  char buffer_[65536];
  std::size_t valid_ = 0;   // bytes read into buffer_ (a NUL among them ends what is given)
  std::size_t before_ = 0;  // bytes of the document before buffer_
  std::size_t line_ = 1, line_start_ = 0;
  std::size_t limit_from_ = 0, number_ = 0;
  std::string capture_;                 // what has been kept of the bytes before buffer_
  const char* capture_from_ = nullptr;  // where keeping began in buffer_, while it goes on
};

// Reads a document as DocumentReader does, but hands each item of a
// top-level array on as soon as it is read and lets it go: one calculation
// at a time is held.  Anything else (one object) is handed on whole.  Once
// each has asked for it, an object of the array is only checked as it is
// read (nesting, numbers, size; the library's reader checks its syntax) and
// handed on as its text, which the thread that runs it reads again.
class StreamReader {
 public:
  StreamReader(Source& source, std::string_view document_name, const std::function<bool(ReadItem&&, std::size_t)>& each)
      : source_(source), document_name_(document_name), each_(each) {}
  ~StreamReader() { ReleaseDocument(item_.value); }

  bool null() {
    return Scalar([&] { return dom_->null(); });
  }
  bool boolean(bool value) {
    return Scalar([&] { return dom_->boolean(value); });
  }
  bool number_integer(Json::number_integer_t value) {
    return Scalar([&] { return dom_->number_integer(value); });
  }
  bool number_unsigned(Json::number_unsigned_t value) {
    return Scalar([&] { return dom_->number_unsigned(value); });
  }
  bool number_float(Json::number_float_t value, const Json::string_t& text) {
    if (value == 0 && HasNonZeroDigit(text)) throw Underflow{text};
    return Scalar([&] { return dom_->number_float(value, text); });
  }
  bool string(Json::string_t& value) {
    return Scalar([&] { return dom_->string(value); });
  }
  bool binary(Json::binary_t& value) {
    return Scalar([&] { return dom_->binary(value); });
  }
  bool start_object(std::size_t size) {
    CheckMemory();
    Enter();
    if (item_depth_ == 0 && array_ && as_text_) BeginText();
    if (text_) {
      ++item_depth_;
      return true;
    }
    Begin();
    ++item_depth_;
    keys_.emplace_back();
    return dom_->start_object(size);
  }
  bool key(Json::string_t& name) {
    CheckMemory();
    if (text_) return true;  // a field given twice is found when the text is read
    if (!keys_.back().insert(name).second && twice_.empty()) twice_ = name;
    return dom_->key(name);
  }
  bool end_object() {
    --depth_;
    if (text_) {
      if (--item_depth_ == 0) EndText();
      return true;
    }
    keys_.pop_back();
    dom_->end_object();
    if (--item_depth_ == 0) End();
    return true;
  }
  bool start_array(std::size_t size) {
    CheckMemory();
    Enter();
    if (depth_ == 1 && !dom_) {  // the document's own array
      array_ = true;
      return true;
    }
    if (text_) {
      ++item_depth_;
      return true;
    }
    Begin();
    ++item_depth_;
    return dom_->start_array(size);
  }
  bool end_array() {
    --depth_;
    if (array_ && depth_ == 0) return true;
    if (text_) {
      --item_depth_;  // an array within an object: never the item's end
      return true;
    }
    dom_->end_array();
    if (--item_depth_ == 0) End();
    return true;
  }
  template <typename Exception>
  bool parse_error(std::size_t position, const std::string& token, const Exception& e) {
    if (dom_) return dom_->parse_error(position, token, e);  // throws it
    throw e;
  }

  bool Array() const { return array_; }

 private:
  template <typename Event>
  bool Scalar(const Event& event) {
    CheckMemory();
    if (text_) return true;
    Begin();
    event();
    if (item_depth_ == 0) End();
    return true;
  }
  void Enter() {
    if (++depth_ > kMaxDocumentDepth) throw TooDeep{};
  }
  // A value of the document's own level starts: an item of its array, or the
  // document itself.
  void Begin() {
    if (dom_) return;
    dom_.emplace(item_.value, /*allow_exceptions=*/true);
    ++count_;
    if (array_) source_.StartCalculation(count_);
  }
  // An object of the array starts (its "{" just read), to be kept as text.
  void BeginText() {
    text_ = true;
    ++count_;
    source_.StartCalculation(count_);
    source_.StartCapture();
  }
  void EndText() {
    text_ = false;
    item_.text = source_.EndCapture();
    Hand();
  }
  void End() {
    dom_.reset();
    if (!twice_.empty())
      throw BatchError(std::string(document_name_) + ": the field " + Quoted(twice_) + " is given twice in one object");
    Hand();
  }
  void Hand() {
    if (array_) source_.CheckLimit();
    try {
      as_text_ = each_(std::move(item_), source_.Position());
    } catch (...) {
      throw EachFailed{std::current_exception()};
    }
    ReleaseDocument(item_.value);
    item_ = ReadItem();
  }

  Source& source_;
  std::string_view document_name_;
  const std::function<bool(ReadItem&&, std::size_t)>& each_;
  ReadItem item_;
  std::optional<nlohmann::detail::json_sax_dom_parser<Json>> dom_;  // while an item is read as a value
  bool text_ = false;                                               // while an item is read as text
  bool as_text_ = false;                                            // each has asked for texts
  std::vector<std::set<std::string>> keys_;
  std::string twice_;
  int depth_ = 0, item_depth_ = 0;
  std::size_t count_ = 0;
  bool array_ = false;
};

// The reader's message without its prefix, named for the document.
// JSON Lines: each line a document of its own.
void ReadLines(Source& source, std::string_view document_name,
               const std::function<bool(ReadItem&&, std::size_t)>& each) {
  bool as_text = false;
  for (std::size_t number = 1;; ++number) {
    source.StartCalculation(number);
    ReadItem item;
    item.line = number;
    int c = 0;
    while ((c = source.sbumpc()) != std::char_traits<char>::eof() && c != '\n') item.text += static_cast<char>(c);
    source.CheckLimit(c == '\n' ? 1 : 0);
    if (item.text.find_first_not_of(" \t\r") != std::string::npos) {
      if (!as_text) item = ReadItem{ValueOf(std::move(item), document_name), {}, number};
      try {
        as_text = each(std::move(item), source.Position());
      } catch (...) {
        throw EachFailed{std::current_exception()};
      }
    }
    if (c == std::char_traits<char>::eof()) return;
  }
}

}  // namespace

bool ReadCalculations(const std::string& name, std::istream& in, Layout layout, std::string_view document_name,
                      const std::function<bool(ReadItem&& calculation, std::size_t bytes)>& each,
                      const std::function<void()>& idle) {
  Source source(name, in, document_name, layout == Layout::kJsonLines, idle);
  if (layout == Layout::kJsonLines) {
    try {
      ReadLines(source, document_name, each);
    } catch (const EachFailed& failed) {
      std::rethrow_exception(failed.failure);
    }
    return true;
  }
  StreamReader reader(source, document_name, each);
  try {
    std::istream stream(&source);
    Json::sax_parse(stream, &reader);
    return reader.Array();
  } catch (const EachFailed& failed) {
    std::rethrow_exception(failed.failure);
  } catch (const Underflow&) {
    TellMalformed(document_name);
  } catch (const TooDeep&) {
    TellMalformed(document_name);
  } catch (const Json::exception&) {
    TellMalformed(document_name);
  }
}

Json ValueOf(ReadItem&& item, std::string_view document_name) {
  if (item.text.empty()) return std::move(item.value);
  if (item.line == 0) return ParseDocument(item.text, document_name);
  return ParseDocument(item.text, std::string(document_name) + ", line " + std::to_string(item.line));
}

double NumberValue(Real value) { return ShortestDigitsOf(core::StoreReal48(value)).value; }

void AppendNumberText(std::string& out, Real value) {
  // Those digits as the shortest plain or exponent text: 9000, 1e-05.
  char text[64];
  out.append(text, WriteShortestNumberText(value, text));
}

std::string NumberText(Real value) {
  std::string text;
  AppendNumberText(text, value);
  return text;
}

OutJson Quantity(Real value, std::string_view unit) {
  OutJson q = OutJson::object();
  q["value"] = NumberValue(value);
  q["unit"] = unit.empty() ? std::string("1") : std::string(unit);
  return q;
}

std::string ValueText(Real value) { return core::ShortestText(static_cast<long double>(value)); }

Fields ObjectFields(const Json& value, std::string where) {
  Fields fields{&value, std::move(where)};
  if (!value.is_object()) Fail(fields, "must be a JSON object {...}, not " + Describe(value));
  return fields;
}

void Fail(const Fields& fields, const std::string& what) { throw BatchError(fields.where + ": " + what); }

void CheckKnownFields(const Fields& fields, const std::vector<std::string_view>& known) {
  for (const auto& [name, value] : fields.object->items()) {
    bool found = false;
    for (std::string_view k : known) found = found || k == name;
    if (!found) Fail(fields, "unknown field " + Quoted(name) + "; the fields here are: " + Join(known));
  }
}

const Json* Find(const Fields& fields, std::string_view name) {
  const auto it = fields.object->find(std::string(name));
  return it == fields.object->end() ? nullptr : &*it;
}

std::optional<Real> NumberOf(const Json& value) {
  if (value.is_number_unsigned()) return static_cast<Real>(value.get<std::uint64_t>());
  if (value.is_number_integer()) return static_cast<Real>(value.get<std::int64_t>());
  if (value.is_number_float()) return core::ToExtended(value.get<long double>());
  return std::nullopt;
}

std::string RangeText(const core::FieldRange& range, std::string_view unit) {
  if (range.above_min)
    return "above " + ValueText(range.min) + " up to " + WithUnit(ValueText(range.max), unit);
  return ValueText(range.min) + " to " + WithUnit(ValueText(range.max), unit);
}

Real ReadReal(const Fields& fields, std::string_view name, std::string_view unit, const core::FieldRange& range) {
  const Json* value = Find(fields, name);
  if (value == nullptr) return core::StoreReal48(range.default_value);
  const auto number = NumberOf(*value);
  if (!number)
    Fail(fields, std::string(name) + " must be a number" + (unit.empty() ? std::string() : " in " + std::string(unit)) +
                     ", not " + Describe(*value));
  const Real stored = core::StoreReal48(*number);
  if (!std::isfinite(*number) || !core::InFieldRange(stored, range))
    Fail(fields, std::string(name) + " = " + WithUnit(ValueText(*number), unit) +
                     " is out of range; allowed: " + RangeText(range, unit));
  return stored;
}

void FailVanishing(const Fields& fields, std::string_view symbol, Real typed, std::string_view unit,
                   std::string_view working_unit, const core::FieldRange& range) {
  Fail(fields, std::string(symbol) + " = " + NumberText(typed) + " " + std::string(unit) +
                   " is too small to be held in " + std::string(working_unit) + "; allowed: " + RangeText(range, unit));
}

std::int16_t ReadInteger(const Fields& fields, std::string_view name, const core::IntegerRange& range) {
  const Json* value = Find(fields, name);
  if (value == nullptr) return static_cast<std::int16_t>(range.default_value);
  const auto number = NumberOf(*value);
  const std::string allowed =
      "allowed: whole numbers " + std::to_string(range.min) + " to " + std::to_string(range.max);
  if (!number) Fail(fields, std::string(name) + " must be a whole number, not " + Describe(*value));
  if (*number != std::trunc(*number) || *number < range.min || *number > range.max)
    Fail(fields, std::string(name) + " = " + ValueText(*number) + " is out of range; " + allowed);
  return static_cast<std::int16_t>(*number);
}

std::string ToCp866(const Fields& fields, std::string_view name, const std::string& utf8) {
  std::string cp866 = core::Utf8ToCp866(utf8);
  if (core::Cp866ToUtf8(cp866) != utf8)
    Fail(fields, std::string(name) + " = " + Quoted(utf8) +
                     " has a character that the program cannot show (no CP866 form)");
  return cp866;
}

std::string ReadText(const Fields& fields, std::string_view name, std::string_view default_cp866) {
  const Json* value = Find(fields, name);
  // A default (a new transistor's name) in the run's language.
  const std::string_view given = core::InLanguage(default_cp866, core::ChosenLanguage());
  if (value == nullptr) return std::string(given);
  if (!value->is_string()) Fail(fields, std::string(name) + " must be a text \"...\", not " + Describe(*value));
  const std::string& utf8 = value->get_ref<const std::string&>();
  if (utf8.empty()) return std::string(given);
  std::string cp866 = ToCp866(fields, name, utf8);
  // A control character in a report would act on the terminal that shows it.
  for (const char c : cp866)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
      Fail(fields, std::string(name) + " = " + Quoted(utf8) + " has a control character, which a report cannot hold");
  if (cp866.size() > kMaxText)
    Fail(fields, std::string(name) + " is " + std::to_string(cp866.size()) + " characters long; allowed: at most " +
                     std::to_string(kMaxText));
  return cp866;
}

std::string ReadChoice(const Fields& fields, std::string_view name, std::initializer_list<std::string_view> options) {
  std::vector<std::string_view> listed(options);
  std::string choices;
  for (std::size_t i = 0; i < listed.size(); ++i) choices += (i > 0 ? ", " : "") + Quoted(listed[i]);
  const Json* value = Find(fields, name);
  if (value == nullptr) Fail(fields, "the field " + Quoted(name) + " is missing; it takes one of " + choices);
  if (value->is_string())
    for (std::string_view option : listed)
      if (value->get_ref<const std::string&>() == option) return std::string(option);
  Fail(fields, std::string(name) + " = " + Describe(*value) + " is not one of " + choices);
}

}  // namespace batch
