// SHA-256 through Nettle, read in pieces so a large file is never held whole.
#include "files/file_sha256.h"

#include <fcntl.h>
#include <nettle/sha2.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>

#include "files/unique_fd.h"

namespace vornax {
namespace {

// Hashes either a file, streamed through one fixed buffer, or a string already in memory, and both
// paths end in the same hex text. Each call has its own context, taken through init, its updates
// and one digest in that order, so calls share no state.
constexpr size_t kReadChunk = 64 * 1024;

std::string hex_of(const std::array<uint8_t, SHA256_DIGEST_SIZE>& digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (uint8_t byte : digest) {
    // The high half goes first, so byte 0x0A gives "0a" and leading zeros are kept.
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0x0F];
  }
  return text;
}

}  // namespace

std::optional<std::string> file_sha256(const WorkDir& dir, const std::string& path) {
  const UniqueFd fd(::open(dir.at(path).c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return std::nullopt;
  sha256_ctx ctx;
  sha256_init(&ctx);
  std::array<uint8_t, kReadChunk> buffer;
  for (;;) {
    const ssize_t got = ::read(fd.get(), buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    // Only the bytes just read are hashed, because after a short read the rest of the buffer still
    // holds older data.
    sha256_update(&ctx, static_cast<size_t>(got), buffer.data());
  }
  std::array<uint8_t, SHA256_DIGEST_SIZE> digest{};
  sha256_digest(&ctx, digest.size(), digest.data());
  return hex_of(digest);
}

std::string sha256_hex(const std::string& bytes) {
  sha256_ctx ctx;
  sha256_init(&ctx);
  sha256_update(&ctx, bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()));
  std::array<uint8_t, SHA256_DIGEST_SIZE> digest{};
  sha256_digest(&ctx, digest.size(), digest.data());
  return hex_of(digest);
}

}  // namespace vornax
