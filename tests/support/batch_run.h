// Batch mode run in the test's own process: its exit code and what it wrote,
// the shipped data files, and a folder that holds the shipped catalogues.
#pragma once

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "batch/batch.h"
#include "support/session.h"

namespace testing_support {

// A file of the source tree, byte for byte ("data/tavik_b.dat").
inline std::string SourceFile(const std::string& path) {
  std::ifstream file(std::string(TAVIK_SOURCE_DIR) + "/" + path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

struct BatchRun {
  int code = -1;
  std::string out, err;
};

// `tavik batch` with these arguments, the document on its standard input.
inline BatchRun Batch(const std::vector<std::string>& args, const std::string& document = "") {
  std::istringstream in(document);
  std::ostringstream out, err;
  BatchRun run;
  run.code = batch::RunBatch(args, in, out, err);
  run.out = out.str();
  run.err = err.str();
  return run;
}

// The current folder for a test, with the program's own catalogues in it.
struct CatalogueFolder {
  TempDir dir;
  CatalogueFolder() {
    dir.Write("tavik_b.dat", SourceFile("data/tavik_b.dat"));
    dir.Write("tavik_p.dat", SourceFile("data/tavik_p.dat"));
  }
};

}  // namespace testing_support
