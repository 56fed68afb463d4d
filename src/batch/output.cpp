#include "batch/output.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <thread>
#include <utility>

#include "batch/document.h"
#include "batch/memory_reserve.h"
#include "batch/transistors.h"
#include "core/cp866.h"
#include "core/text_file.h"

namespace batch {

namespace {

// The UTF-8 form of each CP866 byte as the screen shows it, made once: at
// most four bytes and their count.
struct ShownGlyphs {
  struct Glyph {
    char bytes[4];
    std::uint8_t size;
  };
  Glyph glyphs[256] = {};
  ShownGlyphs() {
    for (int code = 0; code < 256; ++code) {
      std::string utf8;
      core::AppendUtf8(utf8, core::Cp866Glyph(static_cast<std::uint8_t>(code)));
      Glyph& g = glyphs[code];
      g.size = static_cast<std::uint8_t>(utf8.size());
      std::copy(utf8.begin(), utf8.end(), g.bytes);
    }
  }
};

// A CP866 line in UTF-8 as the screen shows it: a control byte (a catalogue
// may hold one) becomes its glyph and never acts on the terminal; printable
// ASCII stays as it is.  The UTF-8 is made in a buffer on the stack, at most
// four bytes a byte, and appended a buffer at a time (a report's line at
// once) rather than a glyph at a time.
void AppendShownLine(std::string& text, std::string_view line) {
  static const ShownGlyphs shown;
  char buffer[1024];
  std::size_t i = 0;
  while (i < line.size()) {
    const std::size_t end = i + std::min(line.size() - i, sizeof buffer / 4);
    char* out = buffer;
    for (; i < end; ++i) {
      const auto code = static_cast<unsigned char>(line[i]);
      if (code >= 0x20 && code < 0x7F) {
        *out++ = line[i];
      } else {
        const ShownGlyphs::Glyph& g = shown.glyphs[code];
        std::memcpy(out, g.bytes, sizeof g.bytes);  // the bytes past its size are overwritten or left
        out += g.size;
      }
    }
    text.append(buffer, static_cast<std::size_t>(out - buffer));
  }
  text += '\n';
}

// While a SequentialRows lives, AppendRows on this thread makes its rows
// itself (it is one of several threads already).
thread_local bool t_sequential_rows = false;

// Appends rows 0..count-1 of a long array in order, each made by
// make(i, text).  The rows do not depend on one another: blocks of them are
// made on several threads at once and put in place one after the other, so
// that no more than a few blocks are held beside the output.
template <typename Make>
void AppendRows(Output& output, std::size_t count, const Make& make) {
  constexpr std::size_t kBlock = 1024;
  const std::size_t threads = count < 2 * kBlock || t_sequential_rows ? 1 : WorkerThreads();
  if (threads == 1) {
    for (std::size_t i = 0; i < count; ++i) {
      make(i, output.text());
      output.Grew();
    }
    return;
  }
  for (std::size_t first = 0; first < count; first += threads * kBlock) {
    std::vector<std::string> parts(threads);
    std::vector<std::exception_ptr> failures(threads);
    std::vector<std::thread> pool;
    std::atomic<bool> stop{false};
    std::atomic<std::size_t> next{0};
    const std::size_t started = std::min(threads, (count - first + kBlock - 1) / kBlock);
    StartThreads(
        pool, started, [&] { stop = true; },
        [&] {
          const std::size_t t = next++;
          try {
            const std::size_t begin = first + t * kBlock, end = std::min(count, begin + kBlock);
            for (std::size_t i = begin; i < end && !stop; ++i) make(i, parts[t]);
          } catch (...) {
            failures[t] = std::current_exception();
          }
        });
    for (std::thread& thread : pool) thread.join();
    for (const std::exception_ptr& failure : failures)
      if (failure) std::rethrow_exception(failure);
    for (std::string& part : parts) {
      output.text() += part;
      std::string().swap(part);
      output.Grew();
    }
  }
}

// Appends value as dump(2) writes it, standing `depth` levels deep in the
// whole: every line after the first indented by two spaces a level.
void AppendIndented(std::string& out, const OutJson& value, int depth) {
  nlohmann::detail::serializer<OutJson> writer(nlohmann::detail::output_adapter<char>(out), ' ');
  writer.dump(value, /*pretty_print=*/true, /*ensure_ascii=*/false, /*indent_step=*/2,
              /*current_indent=*/2 * static_cast<unsigned>(depth));
}

}  // namespace

Output::Output() { pieces_.emplace_back(); }

void Output::Grew() {
  CheckMemory();
  if (sink_ != nullptr && held_ + pieces_.back().size() > hold_) {
    Flush();
    return;
  }
  if (pieces_.back().size() < kPiece) return;
  held_ += pieces_.back().size();
  pieces_.emplace_back();
  pieces_.back().reserve(kPiece + kPiece / 8);
}

void Output::Take(Output&& other) {
  for (std::string& piece : other.pieces_) {
    if (piece.empty()) continue;
    if (pieces_.back().size() + piece.size() <= kPiece) {
      pieces_.back() += piece;
    } else if (piece.size() >= kPiece) {
      held_ += pieces_.back().size();
      pieces_.push_back(std::move(piece));
    } else {
      // A new piece of the full size, as Grew starts one: a small piece
      // moved in would be copied again and again as it grew.
      held_ += pieces_.back().size();
      pieces_.emplace_back();
      pieces_.back().reserve(kPiece + kPiece / 8);
      pieces_.back() += piece;
    }
    Grew();
  }
  std::vector<std::string>().swap(other.pieces_);
  other.pieces_.emplace_back();
}

void Output::StreamTo(std::ostream& out, std::size_t hold) {
  sink_ = &out;
  hold_ = hold;
  if (held_ + pieces_.back().size() > hold_) Flush();
}

void Output::Flush() {
  if (sink_ == nullptr) return;
  errno = 0;
  for (const std::string& piece : pieces_) {
    if (piece.empty()) continue;
    sink_->write(piece.data(), static_cast<std::streamsize>(piece.size()));
    if (!*sink_) throw OutputFailed{errno};
  }
  pieces_.clear();
  pieces_.emplace_back();
  pieces_.back().reserve(kPiece + kPiece / 8);
  held_ = 0;
}

void Output::WriteTo(std::ostream& out) const {
  for (const std::string& piece : pieces_) out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
}

SequentialRows::SequentialRows() { t_sequential_rows = true; }
SequentialRows::~SequentialRows() { t_sequential_rows = false; }

namespace {

std::atomic<std::size_t> g_edition_threads{0};  // SetWorkerThreads; 0: the cores
std::atomic<std::size_t> g_run_threads{0};      // RunThreads; 0: none asked

}  // namespace

// The cores are asked of the system once (each asking reads a file).
std::size_t WorkerThreads() {
  const std::size_t edition = g_edition_threads.load(std::memory_order_relaxed);
  if (const std::size_t run = g_run_threads.load(std::memory_order_relaxed))
    return edition != 0 ? std::min(edition, run) : run;
  if (edition != 0) return edition;
  static const std::size_t threads = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8);
  return threads;
}

RunThreads::RunThreads(std::size_t threads) : before_(g_run_threads.exchange(threads)) {}
RunThreads::~RunThreads() { g_run_threads.store(before_); }

void SetWorkerThreads(std::size_t threads) { g_edition_threads.store(threads, std::memory_order_relaxed); }

void AppendText(Output& output, const Outcome& o, bool cp866) {
  std::string& text = output.text();
  const auto append = [&](std::string_view line) {
    if (cp866)
      core::AppendLine(text, line);
    else
      AppendShownLine(text, line);
  };
  for (const std::string& line : o.report) append(line);
  output.Grew();
  AppendRows(output, o.report_row_count, [&](std::size_t i, std::string& piece) {
    const std::size_t start = piece.size();
    o.report_row(i, piece);
    if (cp866) {
      piece += "\r\n";
      return;
    }
    // A row of printable ASCII (a Touchstone line's numbers) is its own
    // UTF-8; any other is shown as a line of the screen.
    const auto printable = [](char c) { return c >= 0x20 && c < 0x7F; };
    if (std::all_of(piece.begin() + static_cast<std::ptrdiff_t>(start), piece.end(), printable)) {
      piece += '\n';
      return;
    }
    const std::string line = piece.substr(start);
    piece.resize(start);
    AppendShownLine(piece, line);
  });
}

// One calculation's JSON at depth, as dump(2) of the whole would write it,
// its "results" rows (a sweep) made one at a time.
void AppendJson(Output& output, const Outcome& o, int depth) {
  std::string& out = output.text();
  if (!o.row) {
    AppendIndented(out, o.json, depth);
    output.Grew();
    return;
  }
  const std::string pad(2 * static_cast<std::size_t>(depth), ' ');
  std::string head;
  AppendIndented(head, o.json, depth);
  head.resize(head.size() - 1 - pad.size() - 1);  // without the closing "\n" + pad + "}"
  out += head;
  out += ",\n" + pad + "  \"results\": [";
  if (o.row_count == 0) {
    out += "]";
  } else {
    AppendRows(output, o.row_count, [&](std::size_t i, std::string& piece) {
      piece += i == 0 ? "\n" : ",\n";
      piece += pad + "    ";
      AppendIndented(piece, o.row(i), depth + 2);
    });
    output.text() += "\n" + pad + "  ]";
  }
  output.text() += "\n" + pad + "}";
}

std::string CsvOutput(const Outcome& filter) {
  std::string text = "f_kHz,Se_dB\n";
  for (const calc::filter::ResponsePoint& p : filter.response)
    text += NumberText(p.frequency / 1000) + "," + NumberText(p.selectivity) + "\n";
  return text;
}

void StartThreads(std::vector<std::thread>& pool, std::size_t count, const std::function<void()>& stop,
                  const std::function<void()>& body) {
  try {
    pool.reserve(count);
    for (std::size_t t = 0; t < count; ++t) pool.emplace_back(body);  // each its own copy
  } catch (...) {
    stop();
    for (std::thread& thread : pool) thread.join();
    pool.clear();
    try {
      throw;
    } catch (const std::system_error& e) {
      throw BatchError(std::string("cannot start a thread for the calculations: ") + e.what());
    }
  }
}

}  // namespace batch
