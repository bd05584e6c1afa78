// A fixed-size array of working memory that every call writes before it reads.
#pragma once

#include <cstddef>
#include <memory>

// Its elements start uninitialised (T is a plain number or struct), so no
// page is touched until a call uses that part: most calls use a fraction of
// an array sized for the most colours there can be.
template <class T>
class ScratchArray {
 public:
  explicit ScratchArray(size_t size) : data_(new T[size]) {}
  T& operator[](size_t i) { return data_[i]; }
  const T& operator[](size_t i) const { return data_[i]; }
  T* data() { return data_.get(); }
  const T* data() const { return data_.get(); }

 private:
  std::unique_ptr<T[]> data_;
};
