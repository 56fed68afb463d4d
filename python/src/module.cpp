// The calculations for Python: the extension module tavik._tavik.  The
// package around it (tavik/__init__.py) shapes the calls for Python; this
// file gives it batch mode's run on a document, so that tavik.calculate(d)
// is tavik batch --json on json.dumps(d), byte for byte, and the procedures
// behind the calls shaped for numpy: the Y-parameters of a transistor over
// an array of frequencies or a sweep (read and checked by batch mode's own
// readers, so that its refusals read the same), the catalogues as transistor
// objects, and the filter's netlist.  The interpreter's lock is let go while
// they run.  Each call names its language (lang: "ru" or "en"), the language
// of its reports, results' texts and refusals.

#include <pybind11/complex.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <charconv>
#include <complex>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <new>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "batch/batch.h"
#include "batch/calculation_support.h"
#include "batch/calculations.h"
#include "batch/document.h"
#include "batch/run_options.h"
#include "batch/transistors.h"
#include "calc/yparams/yparams_form.h"
#include "calc/yparams/yparams_model.h"
#include "catalogue/catalogue_file.h"
#include "catalogue/transistor_fields.h"
#include "core/cp866.h"
#include "core/data_files.h"
#include "core/messages.h"
#include "core/number_read.h"
#include "core/two_port.h"

namespace py = pybind11;

namespace {

using core::Real;

// A refusal, with the message batch mode writes on standard error (its
// program prefix included); tavik.Error in Python.
struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A call's language: batch mode's readers and calculations speak the
// language the process has chosen, so a call chooses its own for as long as
// it runs, and the choice the process had before comes back when the last
// call in flight ends.  Calls in one language run side by side; a call in the
// other waits for them.  Entered only with the interpreter's lock let go, so
// that a call waiting here never holds up one that needs the lock to finish.
class Speaking {
 public:
  explicit Speaking(core::Language language) {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return inside == 0 || current == language; });
    if (inside++ == 0) {
      before = core::ChosenLanguage();
      current = language;
      core::ChooseLanguage(language);
    }
  }
  ~Speaking() {
    const std::lock_guard lock(mutex);
    if (--inside > 0) return;
    core::ChooseLanguage(before);
    changed.notify_all();
  }
  Speaking(const Speaking&) = delete;
  Speaking& operator=(const Speaking&) = delete;

 private:
  static inline std::mutex mutex;
  static inline std::condition_variable changed;
  static inline int inside = 0;
  static inline core::Language current = core::Language::kRussian;
  static inline core::Language before = core::Language::kRussian;
};

// The language a lang argument names; anything but "ru" and "en" is a
// ValueError.
core::Language LanguageOf(const std::string& lang) {
  if (const auto language = core::LanguageNamed(lang)) return *language;
  throw py::value_error("lang must be \"ru\" or \"en\", not '" + lang + "'");
}

// Runs work, a refusal of batch mode's readers turned into a Failure with
// batch mode's whole message.
template <typename Work>
auto Guarded(Work work) -> decltype(work()) {
  try {
    return work();
  } catch (const batch::BatchError& e) {
    throw Failure(std::string(batch::kProgram) + batch::EscapeControls(e.what()));
  } catch (const std::bad_alloc&) {
    throw Failure(std::string(batch::kProgram) + "out of memory");
  } catch (const std::length_error&) {
    throw Failure(std::string(batch::kProgram) + "out of memory");
  }
}

// Batch mode in a language (its --lang) on a document given as text: its
// exit code, standard output and standard error.
std::tuple<int, py::bytes, std::string> RunBatch(std::vector<std::string> args, const std::string& document,
                                                 const std::string& lang) {
  const core::Language language = LanguageOf(lang);
  args.insert(args.begin(), {"--lang", std::string(core::LanguageName(language))});
  std::istringstream in(document);
  std::ostringstream out, err;
  int code = 0;
  {
    py::gil_scoped_release unlocked;
    const Speaking speaking(language);
    code = batch::RunBatch(args, in, out, err);
  }
  return {code, py::bytes(out.str()), err.str()};
}

// Where the messages of the one calculation of a Y-parameter document stand.
const std::string kYWhere = "calculation 1 (" + std::string(batch::kYParameters) + ")";

// A Python float as a batch document holds it: the shortest digits that read
// back as the same double (repr's, json.dumps'), read in extended precision.
Real AsDocumentNumber(double value) {
  char text[64];
  const auto written = std::to_chars(text, text + sizeof text, value);
  long double read = value;
  std::from_chars(text, written.ptr, read);
  return read;
}

// The Y-parameters of a sweep or of given frequencies, as arrays: the working
// frequency in Hz (the results' F), Y and, with a reference impedance, S.
struct YArrays {
  py::array_t<double> f;
  py::array_t<std::complex<double>> y;
  std::optional<py::array_t<std::complex<double>>> s;
  double* f_at = nullptr;
  std::complex<double>* y_at = nullptr;
  std::complex<double>* s_at = nullptr;
  Real z0 = 0;

  YArrays(std::size_t n, std::optional<Real> impedance) : f(n), y({n, std::size_t{2}, std::size_t{2}}) {
    f_at = f.mutable_data();
    y_at = y.mutable_data();
    if (impedance) {
      s.emplace(std::vector<std::size_t>{n, 2, 2});
      s_at = s->mutable_data();
      z0 = *impedance;
    }
  }

  // Point i: every value is the double batch mode's JSON gives for it, S
  // from the stored Y as its Touchstone file converts them.
  void Put(std::size_t i, Real mhz, const calc::YParameters& p) {
    f_at[i] = batch::NumberValue(calc::kBipolarYForm.frequency.Working(mhz));
    const auto value = [](Real g, Real b) {
      return std::complex<double>(batch::NumberValue(g), batch::NumberValue(b));
    };
    std::complex<double>* y4 = y_at + 4 * i;
    y4[0] = value(p.g11, p.b11);
    y4[1] = value(p.g12, p.b12);
    y4[2] = value(p.g21, p.b21);
    y4[3] = value(p.g22, p.b22);
    if (s_at == nullptr) return;
    const core::TwoPort s = core::YToS({{p.g11, p.b11}, {p.g12, p.b12}, {p.g21, p.b21}, {p.g22, p.b22}}, z0);
    std::complex<double>* s4 = s_at + 4 * i;
    const auto narrow = [](const core::Complex& c) {
      return std::complex<double>(static_cast<double>(c.real()), static_cast<double>(c.imag()));
    };
    s4[0] = narrow(s.p11);
    s4[1] = narrow(s.p12);
    s4[2] = narrow(s.p21);
    s4[3] = narrow(s.p22);
  }
};

// --z0 as batch mode checks it.
std::optional<Real> ReferenceImpedance(std::optional<double> z0) {
  if (!z0) return std::nullopt;
  batch::Options options;
  options.z0 = z0;
  return Guarded([&] { return batch::ReferenceImpedance(options, 1); });
}

// A Y-parameter document (kind, transistor and, unless frequencies are
// given, F as one frequency or a sweep) at its frequencies or at the given
// ones in MHz.  Gives (F in Hz, Y, S or None, the transistor as batch mode's
// JSON echoes it).
py::tuple YParameters(const std::string& document,
                      std::optional<py::array_t<double, py::array::c_style | py::array::forcecast>> given,
                      std::optional<double> z0, const std::string& lang) {
  const core::Language language = LanguageOf(lang);
  std::optional<std::vector<double>> frequencies;
  if (given) {
    if (given->ndim() > 1) throw py::type_error("the frequencies must be a number or a one-dimensional array");
    if (given->size() > batch::kMaxSweepPoints)
      throw Failure(std::string(batch::kProgram) + kYWhere + ": F holds " + std::to_string(given->size()) +
                    " frequencies; allowed: at most " + std::to_string(batch::kMaxSweepPoints));
    frequencies.emplace(given->data(), given->data() + given->size());
  }
  std::optional<Real> impedance;
  std::optional<YArrays> arrays;
  std::string transistor;
  const auto make = [&](std::size_t n) {
    py::gil_scoped_acquire locked;
    arrays.emplace(n, impedance);
  };
  {
    py::gil_scoped_release unlocked;
    const Speaking speaking(language);
    impedance = ReferenceImpedance(z0);
    Guarded([&] {
      batch::Json doc = batch::ParseDocument(document, "the document");
      if (!frequencies) {
        // F in the document: batch mode's own calculation, its sweep grid.
        batch::Catalogues catalogues;
        batch::Needs needs{true, false, false, &catalogues};
        const batch::Outcome o = batch::RunCalculation(doc, 1, needs);
        transistor = o.json["transistor"].dump();
        if (o.sweep) {
          make(o.row_count);
          for (std::size_t i = 0; i < o.row_count; ++i) {
            const batch::SweepPoint p = o.sweep_point(i);
            arrays->Put(i, p.mhz, p.y);
          }
        } else {
          // One frequency: the same fields read again by the loop below.
          frequencies.emplace(1, static_cast<double>(o.json["inputs"]["F"]["value"].get<double>()));
          doc.erase("F");
        }
        if (o.sweep) return;
      }
      // The fields in the order batch mode reads them: kind, the frequencies
      // (each checked as F is), the transistor.
      const batch::Fields f = batch::ObjectFields(doc, kYWhere);
      batch::CheckKnownFields(f, batch::Known({"kind", "F", "transistor"}));
      calc::YParametersInputs in;
      in.kind = batch::ReadKind(f);
      const auto& form = calc::kBipolarYForm.frequency;
      std::vector<Real> mhz;
      mhz.reserve(frequencies->size());
      batch::Json point = batch::Json::object();
      const batch::Fields at{&point, kYWhere};
      for (double value : *frequencies) {
        point[std::string(form.symbol)] = AsDocumentNumber(value);
        mhz.push_back(batch::ReadReal(at, form));
      }
      batch::Catalogues catalogues;
      batch::OutJson echo;
      batch::ReadTransistorOf(f, catalogues, in, &echo);
      if (transistor.empty()) transistor = echo.dump();
      make(mhz.size());
      for (std::size_t i = 0; i < mhz.size(); ++i) {
        calc::YParametersInputs p = in;
        p.F = form.Working(mhz[i]);
        const calc::YParametersResult r = calc::CalculateYParameters(p);
        if (!r.impossible.empty()) batch::FailImpossible(f, r.inputs.TransistorName(), r.impossible);
        arrays->Put(i, mhz[i], r.y);
      }
    });
  }
  py::object s = arrays->s ? py::object(*arrays->s) : py::object(py::none());
  return py::make_tuple(arrays->f, arrays->y, s, transistor);
}

std::string Trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

// The characters of columns first..last (1-based) of a catalogue line, fewer
// when the line ends inside them, as the catalogue reader cuts them.
std::string_view Columns(std::string_view line, std::size_t first, std::size_t last) {
  if (first < 1 || last < first || line.size() < first) return {};
  return line.substr(first - 1, last - first + 1);
}

// The transistors of a catalogue as a document's transistor objects: each
// field read from its columns in the catalogue's unit, as the file writes it,
// the names and types in UTF-8.  The line for entering a new transistor, and
// a line without a name, are none.
template <typename Transistor, std::size_t N>
batch::OutJson CatalogueObjects(std::string_view file_name, const std::array<core::FormField<Transistor>, N>& fields) {
  using Kind = typename core::FormField<Transistor>::Kind;
  batch::OutJson list = batch::OutJson::array();
  for (const std::string& line : catalogue::ReadCatalogue(core::FindDataFile(file_name))) {
    if (catalogue::IsNewTransistorLine(line)) continue;
    batch::OutJson object = batch::OutJson::object();
    for (const auto& field : fields) {
      const std::string symbol(field.symbol);
      const std::string_view text = Columns(line, field.first, field.last);
      switch (field.kind()) {
        case Kind::kText: object[symbol] = core::Cp866ToUtf8(Trimmed(text)); break;
        case Kind::kInteger: object[symbol] = core::ReadInteger(text); break;
        case Kind::kReal: object[symbol] = batch::NumberValue(core::StoreReal48(core::ReadReal(text))); break;
      }
    }
    if (object["name"].get<std::string>().empty()) continue;
    list.push_back(std::move(object));
  }
  return list;
}

// The catalogue of a kind ("bipolar", "field-effect") as JSON text; a kind
// refused in a language.
std::string Catalogue(const std::string& kind, const std::string& lang) {
  const core::Language language = LanguageOf(lang);
  py::gil_scoped_release unlocked;
  const Speaking speaking(language);
  return Guarded([&] {
    batch::Json choice = batch::Json::object();
    choice["kind"] = kind;
    const batch::TransistorKind k = batch::ReadKind({&choice, "catalogue"});
    if (k == batch::TransistorKind::kBipolar)
      return CatalogueObjects(catalogue::kBipolarCatalogue, catalogue::kBipolarFields).dump();
    return CatalogueObjects(catalogue::kFieldEffectCatalogue, catalogue::kFieldEffectFields).dump();
  });
}

// The filter of a one-calculation document as its ngspice deck (UTF-8), the
// bytes batch mode's --spice writes; its refusals in a language.
std::string Netlist(const std::string& document, const std::string& lang) {
  const core::Language language = LanguageOf(lang);
  py::gil_scoped_release unlocked;
  const Speaking speaking(language);
  return Guarded([&] {
    const batch::Json doc = batch::ParseDocument(document, "the document");
    batch::Catalogues catalogues;
    const batch::Outcome o = batch::RunCalculation(doc, 1, {false, false, true, &catalogues});
    if (o.calculation != batch::kFilter)
      throw batch::BatchError("calculation 1 (" + o.calculation + "): only a filter has a netlist");
    return o.netlist;
  });
}

}  // namespace

PYBIND11_MODULE(_tavik, m) {
  m.doc() = "TAVIK's calculations, as batch mode runs them (the package tavik shapes them for Python).";
  py::register_exception<Failure>(m, "Error", PyExc_ValueError);
  m.def("run_batch", &RunBatch, py::arg("args"), py::arg("document"), py::arg("lang") = "ru",
        "Runs `tavik batch --lang LANG ARGS` with DOCUMENT as its standard input ('-' in ARGS names it); "
        "returns (exit code, standard output as bytes, standard error).");
  m.def("y_parameters", &YParameters, py::arg("document"), py::arg("frequencies") = py::none(),
        py::arg("z0") = py::none(), py::arg("lang") = "ru",
        "The Y-parameters of DOCUMENT's transistor at its F (one frequency or a sweep), or at FREQUENCIES in MHz "
        "in its place; returns (F in Hz, Y as (n, 2, 2), S for Z0 or None, the transistor as JSON text).  "
        "Refusals in LANG (\"ru\" or \"en\").");
  m.def("catalogue", &Catalogue, py::arg("kind"), py::arg("lang") = "ru",
        "The transistors of the catalogue of KIND as JSON text: a list of transistor objects.  "
        "Refusals in LANG (\"ru\" or \"en\").");
  m.def("netlist", &Netlist, py::arg("document"), py::arg("lang") = "ru",
        "The ngspice deck of DOCUMENT's filter.  Refusals in LANG (\"ru\" or \"en\").");
  m.attr("DONE") = batch::kDone;
  m.attr("DOCUMENT_FAILED") = batch::kDocumentFailed;
  m.attr("USAGE_ERROR") = batch::kUsageError;
  m.attr("MAX_POINTS") = batch::kMaxSweepPoints;
}
