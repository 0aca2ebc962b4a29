// Zero-filled arrays that cost nothing until they are touched. calloc takes a
// large block straight from the kernel as fresh pages, zeroed on first use;
// a vector's value-initialisation writes every page at start-up instead, and
// each vornax-sim process paid for 1.1 MiB it mostly never reads (the 640 KiB
// of conventional memory and the table of all 65,536 ports).
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>
#include <span>
#include <type_traits>
#include <utility>

namespace vornax::sim {

// T must be a type whose all-zero bytes are its zero value (integers, and
// pointers, which are null when all-zero on every target we build for).
template <typename T>
class ZeroedArray {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  explicit ZeroedArray(size_t count) : data_(static_cast<T*>(std::calloc(count, sizeof(T)))), size_(count) {
    if (data_ == nullptr) throw std::bad_alloc();
  }
  ~ZeroedArray() { std::free(data_); }
  ZeroedArray(ZeroedArray&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
  ZeroedArray& operator=(ZeroedArray&& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    return *this;
  }
  ZeroedArray(const ZeroedArray&) = delete;
  ZeroedArray& operator=(const ZeroedArray&) = delete;

  size_t size() const { return size_; }
  T& operator[](size_t i) { return data_[i]; }
  const T& operator[](size_t i) const { return data_[i]; }
  std::span<T> span() { return {data_, size_}; }
  std::span<const T> span() const { return {data_, size_}; }

 private:
  T* data_;
  size_t size_;
};

}  // namespace vornax::sim
