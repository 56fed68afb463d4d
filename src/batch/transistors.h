// The transistor of a batch calculation: named by its catalogue name (the
// catalogue files as the program finds them), or given with its data in the
// catalogue's units, checked against the new-transistor form.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "batch/document.h"
#include "catalogue/transistor.h"
#include "core/touchstone_file.h"

namespace batch {

using catalogue::TransistorKind;

// The calculation's "kind": "bipolar" or "field-effect".
TransistorKind ReadKind(const Fields& calculation);
std::string_view KindName(TransistorKind kind);

// The catalogues one run has read: each file found and read once, by the
// first calculation that names one of its transistors, whichever thread it
// runs on; the others look the name up in what was read.
class Catalogues {
 public:
  struct Catalogue {
    std::string path;
    std::vector<std::string> lines;  // CP866, as the file has them
    std::vector<std::string> names;  // each line's transistor name, trimmed; "" for none
    std::string unreadable;          // why the file could not be read (CP866); "" when it was
  };
  // The catalogue file_name; name_of gives a line's trimmed transistor name
  // ("" for the line of a new transistor), used when the file is first read.
  template <typename NameOf>
  const Catalogue& Get(std::string_view file_name, NameOf name_of) {
    const std::lock_guard<std::mutex> lock(mutex_);
    std::unique_ptr<Catalogue>& entry = read_[std::string(file_name)];
    if (!entry) {
      entry = Read(file_name);
      for (const std::string& line : entry->lines) entry->names.push_back(name_of(line));
    }
    return *entry;
  }

 private:
  static std::unique_ptr<Catalogue> Read(std::string_view file_name);
  std::mutex mutex_;
  std::map<std::string, std::unique_ptr<Catalogue>, std::less<>> read_;
};

// The calculation's "transistor", in working units, a catalogue name looked
// up in catalogues.  echo (when given) receives where it came from and its
// data in working units with their units.
catalogue::BipolarTransistor ReadBipolarTransistor(const Fields& calculation, Catalogues& catalogues,
                                                   OutJson* echo);
catalogue::FieldEffectTransistor ReadFieldEffectTransistor(const Fields& calculation, Catalogues& catalogues,
                                                           OutJson* echo);

// The transistor of the kind inputs.kind into inputs.bipolar or
// inputs.field_effect (the inputs of a calculation with a transistor).
template <typename Inputs>
void ReadTransistorOf(const Fields& calculation, Catalogues& catalogues, Inputs& inputs, OutJson* echo) {
  if (inputs.kind == TransistorKind::kBipolar)
    inputs.bipolar = ReadBipolarTransistor(calculation, catalogues, echo);
  else
    inputs.field_effect = ReadFieldEffectTransistor(calculation, catalogues, echo);
}

// A transistor given by its Touchstone file: {"touchstone": "BFR.s2p"}, a
// path relative to the current folder, with the source admittance "Gs",
// "Bs" (S) of its noise figure; giving either asks for the noise figure, so
// that a file without noise parameters is then refused.
struct TouchstoneTransistor {
  std::string file;  // as the document names it (UTF-8)
  std::shared_ptr<const core::TouchstoneNetwork> network;
  bool noise_asked = false;
  Real Gs = 0.02L, Bs = 0;
};

// The source admittance's ranges, S.
inline constexpr core::FieldRange kSourceConductance{1e-14L, 1000, 0.02L, false};
inline constexpr core::FieldRange kSourceSusceptance{-1000, 1000, 0, false};

// True when the calculation's "transistor" is an object with "touchstone".
bool IsTouchstoneTransistor(const Fields& calculation);
// The file read and checked; echo (when given) receives where it came from.
TouchstoneTransistor ReadTouchstoneTransistor(const Fields& calculation, OutJson* echo);

}  // namespace batch
