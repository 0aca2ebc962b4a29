// Where a files/ operation that programs several words hands on each word's
// write as it ends, so that the run can say at once which word failed; the
// operation itself prints nothing.
#pragma once

#include "eeprom/microwire.h"

namespace vornax {

class WordWriteReport {
 public:
  virtual void report(const WordWrite& write) = 0;

 protected:
  ~WordWriteReport() = default;
};

}  // namespace vornax
