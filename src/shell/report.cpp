#include "shell/report.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/cp866.h"
#include "core/messages.h"
#include "core/text_file.h"
#include "core/write_all.h"
#include "platform/signal_cleanup.h"
#include "tui/alert.h"
#include "tui/pager.h"

namespace shell {

namespace {

const char* const kScratch = "work.tmp";

std::string JoinLines(const Lines& lines) {
  std::string bytes;
  for (const auto& line : lines) core::AppendLine(bytes, line);
  return bytes;
}

std::string Reason(int error) {
  if (error == EEXIST) return std::string(core::Tr("файл с таким именем уже есть"_cp));
  if (error == ELOOP) return std::string(core::Tr("это символическая ссылка"_cp));
  return core::DescribeError(error);
}

// A new work.tmp that nobody else can have prepared for us: never through an
// existing name, never through a symbolic link, readable by us alone.
int CreateExclusive() {
  return ::open(kScratch, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

bool WriteAll(int fd, std::string_view bytes) {
  const int error = core::WriteAll(fd, bytes);
  if (error != 0) errno = error == core::kWroteNothing ? EIO : error;  // a write that makes no progress
  return error == 0;
}

// True when work.tmp is still the very file we created.  Our file is held open,
// so its inode cannot have gone to a file put in its place.
bool StillOurs(const ScratchReport& scratch) {
  struct stat ours {}, now {};
  return scratch.held >= 0 && ::fstat(scratch.held, &ours) == 0 && ::lstat(kScratch, &now) == 0 &&
         S_ISREG(now.st_mode) && now.st_dev == ours.st_dev && now.st_ino == ours.st_ino;
}

void EraseScratch(ScratchReport& scratch) {
  if (scratch.on_disk) {
    // Removed before the signal handlers forget it: a signal in between (the
    // terminal going away ends the pager and sends one) still finds it.
    if (StillOurs(scratch)) ::unlink(kScratch);
    platform::ForgetFileToRemoveOnSignal();
  }
  scratch.on_disk = false;
  if (scratch.held >= 0) ::close(scratch.held);
  scratch.held = -1;
}

void AppendAndTell(const Lines& file_version) {
  if (auto reason = AppendToResultsFile(file_version))
    ShowFileError(core::Text(core::Msg::kCouldNotAppendFile), Run().ReportFileName, *reason,
                  core::Tr("Этот отчет в файл результатов не попал"_cp));
}

void WriteScratchAndTell(ScratchReport& scratch, const Lines& screen_version) {
  if (auto failure = OpenScratchReport(scratch, screen_version))
    ShowFileError(failure->action, kScratch, failure->reason,
                  core::Tr("Отчет будет показан и записан в файл результатов"_cp));
}

}  // namespace

RunState& Run() {
  static RunState state;
  return state;
}

std::string_view ResultsTitle() { return core::Tr("ВЫВОД РЕЗУЛЬТАТОВ РАСЧЕТА"_cp); }

ScratchReport::~ScratchReport() { EraseScratch(*this); }

std::optional<core::FileFailure> OpenScratchReport(ScratchReport& scratch, const Lines& screen_version) {
  EraseScratch(scratch);  // a report opened again starts afresh
  scratch.lines = screen_version;
  auto failed = [](std::string_view action, std::string reason) {
    return std::optional<core::FileFailure>(core::FileFailure{std::string(action), std::move(reason)});
  };
  const std::string_view create = core::Text(core::Msg::kCouldNotCreateFile);

  int fd = CreateExclusive();
  if (fd < 0 && errno == EEXIST) {
    // A work.tmp left behind by an earlier run of ours is replaced; a link or
    // a file that belongs to someone else is not ours to touch.
    struct stat st {};
    if (::lstat(kScratch, &st) == 0) {
      if (S_ISLNK(st.st_mode))
        return failed(create, std::string(core::Tr("это символическая ссылка, она не тронута"_cp)));
      if (S_ISDIR(st.st_mode)) return failed(create, core::DescribeError(EISDIR));
      if (!S_ISREG(st.st_mode)) return failed(create, std::string(core::Tr("это не обычный файл"_cp)));
      if (st.st_uid != ::geteuid())
        return failed(create, std::string(core::Tr("файл принадлежит другому пользователю"_cp)));
      if (::unlink(kScratch) != 0 && errno != ENOENT) return failed(create, Reason(errno));
    }
    fd = CreateExclusive();  // once more; a name taken again meanwhile is left alone
  }
  if (fd < 0) return failed(create, Reason(errno));

  scratch.held = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  scratch.on_disk = true;
  platform::RegisterFileToRemoveOnSignal(kScratch);  // a signal while it exists removes it
  bool written = WriteAll(fd, JoinLines(screen_version));
  int error = errno;
  // close reports errors of delayed writes; after EINTR the data was handed over.
  if (::close(fd) != 0 && errno != EINTR && written) {
    written = false;
    error = errno;
  }
  if (!written) {
    EraseScratch(scratch);  // a half-written work.tmp is not shown
    return failed(core::Text(core::Msg::kCouldNotWriteFile), Reason(error));
  }
  return std::nullopt;
}

void ShowScratchReport(ScratchReport& scratch) {
  struct EraseOnLeaving {  // also when the pager is left by an exception
    ScratchReport& scratch;
    ~EraseOnLeaving() { EraseScratch(scratch); }
  } erase{scratch};
  if (scratch.on_disk)
    tui::ShowTextFile(kScratch, ResultsTitle());
  else
    tui::ShowTextLines(scratch.lines, ResultsTitle());
}

std::optional<std::string> AppendToResultsFile(const Lines& file_version) {
  const std::string& name = Run().ReportFileName;
  if (name.empty()) return std::string(core::Tr("файл результатов не задан"_cp));
  const RunState& run = Run();
  const core::FileIdentity* registered = run.RegisteredFileName == name ? &run.RegisteredFile : nullptr;
  return core::AppendFileBytes(name, JoinLines(file_version), registered);
}

void PublishReport(const Lines& screen_version, const Lines& file_version) {
  ScratchReport scratch;
  WriteScratchAndTell(scratch, screen_version);
  AppendAndTell(file_version);  // before the pager: what is seen is kept
  ShowScratchReport(scratch);
}

std::string DisplayFileName(std::string_view file_name) {
  std::string out;
  std::size_t i = 0;
  while (i < file_name.size()) {
    const char32_t ch = core::detail::DecodeUtf8(file_name.data(), file_name.size(), i);
    const int code = ch == 0xFFFFFFFF ? -1 : core::UnicodeToCp866(ch);
    out.push_back(code < 0 ? '?' : static_cast<char>(static_cast<unsigned char>(code)));
  }
  return out;
}

void ShowFileError(std::string_view action, std::string_view file_name, std::string_view reason,
                   std::string_view consequence) {
  std::vector<std::string> lines = {std::string(action) + ":", DisplayFileName(file_name), std::string(reason)};
  if (!consequence.empty()) {
    lines.emplace_back();
    lines.emplace_back(consequence);
  }
  tui::ShowAlert(lines);
}

}  // namespace shell
