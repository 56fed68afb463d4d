#include "app/command_line.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "app/program.h"
#include "batch/batch.h"
#include "core/data_files.h"
#include "core/messages.h"
#include "tui/console.h"

namespace app {

namespace {

// What the command line asks for ("batch" is dispatched before this).
enum class CommandKind : std::uint8_t { kRun, kHelp, kVersion, kWrongArgument };

struct CommandLine {
  CommandKind kind = CommandKind::kRun;
  std::string_view wrong;  // the first argument not understood
};

CommandLine ReadCommandLine(int argc, char** argv) {
  CommandLine line;
  if (argc <= 1) return line;
  const std::string_view first = argv[1];
  const bool known = first == "--help" || first == "--version";
  if (known && argc == 2) {
    line.kind = first == "--help" ? CommandKind::kHelp : CommandKind::kVersion;
  } else {
    line.kind = CommandKind::kWrongArgument;
    line.wrong = known ? argv[2] : first;  // nothing may follow --help or --version
  }
  return line;
}

// An argument as it may be shown on a terminal: control characters, C1
// controls and bytes that are not UTF-8 written as \xNN, so that a typed or
// scripted argument cannot send escape sequences to the user's terminal.
std::string Printable(std::string_view text) {
  std::string out;
  auto escape = [&out](unsigned char byte) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += "\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 15];
  };
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      if (byte < 0x20 || byte == 0x7F || byte == '\\') escape(byte);
      else out += static_cast<char>(byte);
      ++i;
      continue;
    }
    // A whole UTF-8 sequence, shortest form, no surrogates, not beyond U+10FFFF.
    const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 0;
    char32_t code = length == 4 ? byte & 0x07 : length == 3 ? byte & 0x0F : byte & 0x1F;
    bool whole = length != 0 && i + length <= text.size();
    for (std::size_t k = 1; whole && k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      whole = (next & 0xC0) == 0x80;
      code = (code << 6) | (next & 0x3F);
    }
    static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    whole = whole && code >= kLeast[length] && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF) &&
            !(code >= 0x80 && code <= 0x9F);
    if (whole) {
      out.append(text.substr(i, length));
      i += length;
    } else {
      escape(byte);
      ++i;
    }
  }
  return out;
}

// Prints `text` on standard output; a failed write (a full disk, a closed
// pipe) is said on standard error and gives exit code 1.
int PrintAndExit(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "tavik: cannot write to standard output: %s\n", std::strerror(errno));
    return 1;
  }
  return 0;
}

// The text of --help, in UTF-8 like any command-line output (not the CP866 of
// the program's own screen).
std::string HelpText(core::Language language) {
  if (language == core::Language::kEnglish) {
    std::string text =
        "Usage: tavik [--lang ru|en] [--help | --version]\n"
        "       tavik [--lang ru|en] batch [--cp866 | --json | --csv] [--plot FILE] [--spice FILE]\n"
        "                                  [--touchstone y|s] [--z0 OHM] DOCUMENT\n"
        "TAVIK - an engineering calculator for the front end of a radio receiver:\n"
        "the transistor's Y-parameters, the allowable and the real noise figure,\n"
        "the preselector filter.  Without arguments it runs the program in a\n"
        "terminal of at least 80x25.\n"
        "\n"
        "  --lang ru|en  the language of the program: Russian (the default) or\n"
        "                English; TAVIK_LANG=ru|en chooses it too\n"
        "  --help        show this help and exit\n"
        "  --version     show the version and exit\n"
        "  batch         calculations from a JSON document, without a terminal\n"
        "                (tavik batch --help; the document's fields: tavik batch --fields)\n"
        "\n"
        "The catalogues tavik_b.dat, tavik_p.dat and the help tavik.hlp (tavik.en.hlp\n"
        "in English) are taken from the current folder, or where they are not there,\n"
        "from ";
    text += core::InstalledDataDir();
    text +=
        ".\n"
        "The results file, work.tmp and the plot's pictures are written to the current\n"
        "folder.  Batch mode, the filter's files, TAVIK_GRAPHICS and TAVIK_PRINTER are\n"
        "told in the last section of the program's help (the Help menu item).\n"
        "More: man tavik\n";
    return text;
  }
  std::string text =
      "Использование: tavik [--help | --version]\n"
      "               tavik batch [--cp866 | --json | --csv] [--plot ФАЙЛ] [--spice ФАЙЛ]\n"
      "                           [--touchstone y|s] [--z0 ОМ] ДОКУМЕНТ\n"
      "TAVIK - инженерный калькулятор входной части радиоприемника: У-параметры\n"
      "транзистора, допустимый и реальный коэффициент шума, фильтр преселектора.\n"
      "Без параметров запускает программу в терминале размером от 80x25.\n"
      "\n"
      "  --lang ru|en\n"
      "             язык программы: русский (по умолчанию) или английский;\n"
      "             его выбирает и TAVIK_LANG=ru|en\n"
      "  --help     показать эту справку и выйти\n"
      "  --version  показать версию и выйти\n"
      "  batch      расчеты по документу JSON без терминала (tavik batch --help,\n"
      "             поля документа: tavik batch --fields)\n"
      "\n"
      "Справочники tavik_b.dat, tavik_p.dat и помощь tavik.hlp берутся из текущего\n"
      "каталога, а если их там нет - из ";
  text += core::InstalledDataDir();
  text +=
      ".\n"
      "Файл результатов, work.tmp и рисунки графика пишутся в текущий каталог.\n"
      "Пакетный режим, файлы фильтра, TAVIK_GRAPHICS и TAVIK_PRINTER описывает\n"
      "последний раздел помощи программы (пункт меню Помощь, файл tavik.hlp).\n"
      "Подробнее: man tavik\n";
  return text;
}

// The language the program speaks: TAVIK_LANG, then --lang ru|en (or
// --lang=ru|en) before anything else on the command line, which is taken off
// it.  An exit code when the language named is none of the program's.
std::optional<int> ChooseLanguage(int& argc, char**& argv) {
  std::string wrong;
  if (const auto language = core::LanguageOfEnvironment(&wrong)) core::ChooseLanguage(*language);
  if (!wrong.empty()) {
    std::fprintf(stderr, "tavik: TAVIK_LANG='%s' names no language of the program: ru or en\n",
                 Printable(wrong).c_str());
    return 2;
  }
  if (argc <= 1) return std::nullopt;
  const std::string_view first = argv[1];
  std::string_view name;
  int taken = 0;
  if (first == "--lang") {
    if (argc < 3) {
      std::fputs("tavik: --lang needs a language: ru or en\n", stderr);
      return 2;
    }
    name = argv[2];
    taken = 2;
  } else if (first.starts_with("--lang=")) {
    name = first.substr(7);
    taken = 1;
  } else {
    return std::nullopt;
  }
  const auto language = core::LanguageNamed(name);
  if (!language) {
    std::fprintf(stderr, "tavik: --lang '%s' names no language of the program: ru or en\n", Printable(name).c_str());
    return 2;
  }
  core::ChooseLanguage(*language);
  // The program's name stays argv[0]; what follows the choice moves up.
  argv[taken] = argv[0];
  argv += taken;
  argc -= taken;
  return std::nullopt;
}

}  // namespace

int Main(int argc, char** argv, const OpenConsole& open_console) {
  if (const auto stop = ChooseLanguage(argc, argv)) return *stop;
  // Batch mode: calculations from a document, no terminal.
  if (argc > 1 && std::string_view(argv[1]) == "batch") return batch::RunBatch(argc - 1, argv + 1);
  const CommandLine command = ReadCommandLine(argc, argv);
  switch (command.kind) {
    case CommandKind::kHelp: return PrintAndExit(HelpText(core::ChosenLanguage()));
    case CommandKind::kVersion:
      return PrintAndExit(std::string("tavik ") + TAVIK_VERSION + "\n");
    case CommandKind::kWrongArgument:
      std::fprintf(stderr, "tavik: unknown argument '%s' (try tavik --help)\n", Printable(command.wrong).c_str());
      return 2;
    case CommandKind::kRun:
      break;
  }
  int code = 0;
  std::string failure;
  try {
    auto device = open_console();
    tui::AttachConsole(device.get());
    code = RunProgram();
    tui::AttachConsole(nullptr);
  } catch (const std::exception& e) {
    failure = e.what();
    code = 1;
  }
  if (!failure.empty()) std::fprintf(stderr, "tavik: %s\n", failure.c_str());
  return code;
}

}  // namespace app
