// The calculations for Python: the extension module tavik._tavik.  The
// package around it (tavik/__init__.py) shapes the calls for Python; this
// file gives it batch mode's run on a document, so that tavik.calculate(d)
// is tavik batch --json on json.dumps(d), byte for byte.

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "batch/batch.h"

namespace py = pybind11;

namespace {

// Batch mode on a document given as text: its exit code, standard output and
// standard error.  The interpreter's lock is let go while it runs.
std::tuple<int, py::bytes, std::string> RunBatch(const std::vector<std::string>& args, const std::string& document) {
  std::istringstream in(document);
  std::ostringstream out, err;
  int code = 0;
  {
    py::gil_scoped_release unlocked;
    code = batch::RunBatch(args, in, out, err);
  }
  return {code, py::bytes(out.str()), err.str()};
}

}  // namespace

PYBIND11_MODULE(_tavik, m) {
  m.doc() = "TAVIK's calculations, as batch mode runs them (the package tavik shapes them for Python).";
  m.def("run_batch", &RunBatch, py::arg("args"), py::arg("document"),
        "Runs `tavik batch ARGS` with DOCUMENT as its standard input ('-' in ARGS names it); "
        "returns (exit code, standard output as bytes, standard error).");
  m.attr("DONE") = batch::kDone;
  m.attr("DOCUMENT_FAILED") = batch::kDocumentFailed;
  m.attr("USAGE_ERROR") = batch::kUsageError;
}
