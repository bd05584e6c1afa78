// A large zero-filled array whose pages are touched only where it is used.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>

// calloc hands large blocks out as fresh zero pages without writing them, so
// a table indexed by colour costs memory only for the parts colours fall in;
// a std::vector would write (and so fault in) every page at once.
template <class T>
class ZeroedArray {
 public:
  explicit ZeroedArray(size_t size) : data_(static_cast<T*>(std::calloc(size, sizeof(T)))) {
    if (!data_) throw std::bad_alloc();
  }
  T& operator[](size_t i) { return data_.get()[i]; }
  const T& operator[](size_t i) const { return data_.get()[i]; }

 private:
  struct Free {
    void operator()(T* p) const { std::free(p); }
  };
  std::unique_ptr<T, Free> data_;
};
