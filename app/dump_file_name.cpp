// Composes the dump file name from the adapter's MAC text.
#include "app/dump_file_name.h"

#include <cctype>
#include <strings.h>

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

// Input files are opened by their name or, failing that, by the one name in
// their directory that matches it ignoring case, so the test ignores case too.
bool may_be_dump_file(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t extension = std::char_traits<char>::length(kDumpExtension);
  if (name.size() < extension || name.size() > kNameDigits + extension) return false;
  const size_t stem = name.size() - extension;
  if (strcasecmp(name.c_str() + stem, kDumpExtension) != 0) return false;
  for (size_t i = 0; i < stem; ++i)
    if (!std::isxdigit(static_cast<unsigned char>(name[i]))) return false;
  return true;
}

}  // namespace vornax
