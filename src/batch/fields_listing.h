// The fields of a batch document, calculation by calculation, as
// `tavik batch --fields` prints them: made from the same input tables batch
// mode reads the documents by, so that the listing says what is read.
#pragma once

#include <string>

namespace batch {

// The listing, in UTF-8.
std::string FieldsListing();

}  // namespace batch
