// finish_size IN.gif [OUT.gif]: FinishGif on one file; prints the bytes in,
// the bytes out and the milliseconds it took, and writes OUT.gif when named.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/finish/FinishGif.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: finish_size IN.gif [OUT.gif]\n");
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  const std::vector<uint8_t> in((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<uint8_t> out;
  std::string error;
  const auto start = std::chrono::steady_clock::now();
  const bool ok = FinishGif(in, out, FinishOptions{}, error);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (!ok) {
    std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
    return 1;
  }
  std::printf("%zu %zu %.1f\n", in.size(), out.size(), ms);
  if (argc == 3) {
    std::ofstream(argv[2], std::ios::binary).write(reinterpret_cast<const char*>(out.data()),
                                                   static_cast<std::streamsize>(out.size()));
  }
  return 0;
}
