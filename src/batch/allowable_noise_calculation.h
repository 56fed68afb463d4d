// Batch mode's receiver case, as the allowable noise figure reads it: the
// antenna and modulation, the case's form and the transistor that loads a
// magnetic antenna -- for the calculations that take a receiver among other
// things (the noise budget).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "batch/document.h"
#include "batch/transistors.h"
#include "calc/allowable_noise/allowable_noise_model.h"

namespace batch {

// The document's "antenna" and "modulation", as given, and the case they make.
struct ReceiverChoice {
  std::string antenna, modulation;
  calc::ReceiverCase c;
};
ReceiverChoice ReadReceiverChoice(const Fields& f);

// The fields of a receiver case: antenna, modulation, the case's form, and
// for a magnetic antenna its transistor's (kind, transistor, and in an FM
// receiver its working frequency f).
std::vector<std::string_view> ReceiverFields(calc::ReceiverCase c);

// The case's form in its order, each field echoed as given (into inputs,
// when given) and converted to SI.
calc::AllowableNoiseInputs ReadCaseForm(const Fields& f, calc::ReceiverCase c, OutJson* inputs);

// The first transistor, which loads a magnetic antenna: its kind, its working
// frequency in an FM receiver (echoed into inputs, when given, as the dialogue
// asks it in the Y-parameter form) and its data (echoed into echo).
calc::YParametersInputs ReadLoadingTransistor(const Fields& f, calc::ReceiverCase c, Catalogues& catalogues,
                                              OutJson* inputs, OutJson* echo);

}  // namespace batch
