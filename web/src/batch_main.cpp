// Batch mode of the web edition under node: `node tavik-batch.js [options]
// DOCUMENT`, the same as `tavik batch`.
#include "batch/batch.h"
#include "edition.h"

int main(int argc, char** argv) {
  web::UseWebEdition();
  return batch::RunBatch(argc, argv);
}
