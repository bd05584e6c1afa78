// finish_join OUT.gif RUN.gif...: FinishGifRuns on the runs in order; prints
// the bytes of the runs, the bytes out, the milliseconds the call took and
// the process's peak resident memory in KB (the runs' bytes included).
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/finish/FinishGif.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: finish_join OUT.gif RUN.gif...\n");
    return 2;
  }
  std::vector<std::vector<uint8_t>> runs;
  size_t in = 0;
  for (int i = 2; i < argc; ++i) {
    std::ifstream file(argv[i], std::ios::binary);
    runs.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    in += runs.back().size();
  }
  std::vector<uint8_t> out;
  std::string error;
  const auto start = std::chrono::steady_clock::now();
  const bool ok = FinishGifRuns(runs, out, FinishOptions{}, error);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (!ok) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("%zu %zu %.1f %ld\n", in, out.size(), ms, usage.ru_maxrss);
  std::ofstream(argv[1], std::ios::binary)
      .write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
  return 0;
}
