// A transistor named in a batch document that the catalogue does not hold:
// the refusal suggests the catalogue name it resembles, and a catalogue that
// is not there is told with where it was looked for.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "batch/batch.h"
#include "core/data_files.h"
#include "support/batch_run.h"
#include "support/environment.h"
#include "support/session.h"

namespace {

using testing_support::TempDir;

using testing_support::SourceFile;

// The refusal of a y-parameter calculation with the transistor named.
std::string Refusal(const std::string& kind, const std::string& name) {
  std::istringstream in(R"({"calculation": "y-parameters", "kind": ")" + kind + R"(", "transistor": ")" + name +
                        R"("})");
  std::ostringstream out, err;
  EXPECT_EQ(batch::RunBatch({"-"}, in, out, err), batch::kDocumentFailed) << name;
  EXPECT_EQ(out.str(), "");
  return err.str();
}

TEST(BatchTransistorNames, ANameNotInTheCatalogueSuggestsTheOneItResembles) {
  TempDir dir;
  dir.Write("tavik_b.dat", SourceFile("data/tavik_b.dat"));
  dir.Write("tavik_p.dat", SourceFile("data/tavik_p.dat"));
  const std::string cyrillic = " (the catalogue's names are written in Cyrillic letters)";
  struct Case {
    const char* kind;
    const char* name;  // as the document writes it
    const char* hint;  // what the message ends with after the list; "" for none
  };
  const Case cases[] = {
      {"bipolar", "KT368A", "; did you mean \"КТ368А\"?"},       // Latin K, T, A
      {"bipolar", "kt368a", "; did you mean \"КТ368А\"?"},       // and in small letters
      {"bipolar", "КT368А", "; did you mean \"КТ368А\"?"},       // one Latin T among Cyrillic
      {"field-effect", "KP303E", "; did you mean \"КП303Е\"?"},  // Latin but for the П
      {"bipolar", "КТ3б8А", "; did you mean \"КТ368А\"?"},       // a letter off, Cyrillic throughout
      {"bipolar", "КТ3000", ""},                                 // nothing near
      {"bipolar", "Z", ""},                                      // too short to resemble anything
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string err = Refusal(c.kind, c.name);
    EXPECT_NE(err.find("is not in the"), std::string::npos) << err;
    const std::string hint = c.hint;
    const bool latin = std::string(c.name).find_first_of("ABCEHKMOPTXYabcdefghijklmnopqrstuvwxyz") != std::string::npos;
    if (hint.empty()) {
      EXPECT_EQ(err.find("did you mean"), std::string::npos) << err;
    } else {
      EXPECT_NE(err.find(hint + (latin ? cyrillic : "") + "\n"), std::string::npos) << err;
    }
  }
}

TEST(BatchTransistorNames, AMissingCatalogueSaysWhereItWasLookedFor) {
  TempDir dir;
  // No installed copy either: the data folder is one without catalogues.
  const testing_support::ScopedEnvironment no_data("TAVIK_DATA_DIR", (dir.path() / "no-data").string());
  const std::string err = Refusal("bipolar", "КТ368А");
  EXPECT_NE(err.find("the bipolar catalogue tavik_b.dat is not found; looked in the current folder \"" +
                     dir.path().string() + "\" and \"" + std::string(core::InstalledDataDir()) + "\""),
            std::string::npos)
      << err;
}

}  // namespace
