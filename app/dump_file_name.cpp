// Composes the dump file name from the adapter's MAC text.
#include "app/dump_file_name.h"

namespace vornax {
namespace {

// mac_text holds the twelve upper-case hexadecimal digits of the MAC address.
// The first four belong to the maker's prefix, which adapters of one batch
// share; the last eight tell them apart and fit an 8.3 file name.
constexpr size_t kNameFirstDigit = 4;
constexpr size_t kNameDigits = 8;
constexpr const char* kDumpExtension = ".EEP";

}  // namespace

std::string dump_file_name(const AdapterRecord& adapter) {
  std::string name;
  // A MAC text cut short ends the name where it ends, as a C string would.
  for (size_t i = kNameFirstDigit; i < kNameFirstDigit + kNameDigits && adapter.mac_text[i] != '\0'; ++i) {
    name += adapter.mac_text[i];
  }
  name += kDumpExtension;
  return name;
}

}  // namespace vornax
