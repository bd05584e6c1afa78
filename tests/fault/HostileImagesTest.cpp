// Image files made to hurt the host: headers claiming enormous or empty sizes,
// data cut short, the wrong magic. `agif still` refuses each with a sentence
// naming the file, exits 2, and stays within a small memory budget: it runs
// under `ulimit -v` (except in the sanitizer build, whose shadow memory needs
// the address space) and its peak resident size is measured.
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/anim/TempDir.h"
#include "tests/support/PluginHarness.h"
#include "tests/support/SanitizerLog.h"

#if defined(__SANITIZE_ADDRESS__)
#define AGIF_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define AGIF_UNDER_ASAN 1
#endif
#endif

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint64_t kMiB = 1024 * 1024;
constexpr uint64_t kSmallLimit = uint64_t(1) << 20;  // AGIF_MAX_PIXELS for most cases
constexpr uint64_t kLargeLimit = uint64_t(1) << 25;  // for headers that pass the limit
constexpr uint64_t kHugeLimit = uint64_t(1) << 28;   // more than the address space can hold
constexpr uint64_t kDefaultLimit = uint64_t(1) << 27;  // AGIF_MAX_PIXELS unset
constexpr uint64_t kAddressSpace = 512 * kMiB;       // ulimit -v

Bytes Png(int w, int h) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t n) {
        auto* o = static_cast<Bytes*>(png_get_io_ptr(p));
        o->insert(o->end(), data, data + n);
      },
      nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  Bytes row(static_cast<size_t>(w) * 3);
  for (int y = 0; y < h; ++y) {
    for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<uint8_t>(i * 31 + static_cast<size_t>(y) * 17);
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

uint32_t Crc32(const uint8_t* p, size_t n) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void PutBig32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// A real PNG whose IHDR claims another size (with a correct checksum).
Bytes PngClaiming(uint32_t w, uint32_t h) {
  Bytes png = Png(16, 16);
  PutBig32(&png[16], w);
  PutBig32(&png[20], h);
  PutBig32(&png[29], Crc32(&png[12], 17));
  return png;
}

Bytes Jpeg(int w, int h, bool progressive = false) {
  jpeg_compress_struct info;
  jpeg_error_mgr error;
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(w);
  info.image_height = static_cast<JDIMENSION>(h);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  if (progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  Bytes row(static_cast<size_t>(w) * 3);
  while (info.next_scanline < info.image_height) {
    for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<uint8_t>(i * 7 + info.next_scanline * 5);
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  Bytes out(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  free(buffer);
  return out;
}

// A real JPEG whose frame header claims another size.
Bytes JpegClaiming(uint16_t w, uint16_t h) {
  Bytes jpeg = Jpeg(16, 16);
  for (size_t i = 2; i + 8 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
      jpeg[i + 5] = static_cast<uint8_t>(h >> 8), jpeg[i + 6] = static_cast<uint8_t>(h);
      jpeg[i + 7] = static_cast<uint8_t>(w >> 8), jpeg[i + 8] = static_cast<uint8_t>(w);
      break;
    }
  return jpeg;
}

// A file of tests/fault/fixtures.
Bytes Fixture(const std::string& name) {
  std::ifstream in(std::string(AGIF_FIXTURE_DIR) + "/" + name, std::ios::binary);
  Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_FALSE(bytes.empty()) << "fixture " << name << " is missing";
  return bytes;
}

Bytes Text(const std::string& text, size_t zeros = 0) {
  Bytes out(text.begin(), text.end());
  out.resize(out.size() + zeros, 0);
  return out;
}

Bytes Cut(Bytes bytes, size_t keep) {
  bytes.resize(keep);
  return bytes;
}

struct HostileImage {
  const char* name;
  Bytes bytes;
  uint64_t limit;       // AGIF_MAX_PIXELS
  uint64_t held;        // pixels the reader may allocate before it finds the fault
  const char* says;     // part of the error; empty for the control case, null for any error
};

std::vector<HostileImage> Cases() {
  const Bytes png = Png(64, 64);
  const Bytes jpeg = Jpeg(64, 64);
  return {
      {"valid.png", Png(16, 16), kSmallLimit, 256, ""},  // the budget is enough for a real image
      {"huge.png", PngClaiming(65535, 65535), kSmallLimit, 0, "more than AGIF_MAX_PIXELS"},
      {"wide.png", PngClaiming(70000, 1), kSmallLimit, 0, "a GIF side can be at most 65535"},
      {"two-gig.png", PngClaiming(0x80000000u, 0x80000000u), kSmallLimit, 0, "a GIF side can be at most 65535"},
      {"zero.png", PngClaiming(0, 16), kSmallLimit, 0, "at least one pixel"},
      {"cut-header.png", Cut(png, 12), kSmallLimit, 0, "truncated PNG file"},
      {"cut-data.png", Cut(png, png.size() * 3 / 5), kSmallLimit, 64 * 64, "unreadable PNG file"},
      // Compressed data cannot tell how large the image really is: the pixels
      // are allocated, within the limit, before the data is found missing.
      {"allowed-but-empty.png", PngClaiming(8192, 4096), kLargeLimit, 8192 * 4096, "unreadable PNG file"},
      // More than the address space holds: refused, not a crash.
      {"beyond-memory.png", PngClaiming(16384, 16384), kHugeLimit, 16384 * 16384, nullptr},
      {"huge.ppm", Text("P6\n65535 65535\n255\n", 12), kSmallLimit, 0, "more than AGIF_MAX_PIXELS"},
      {"zero.ppm", Text("P6\n0 5\n255\n", 12), kSmallLimit, 0, "at least one pixel"},
      {"long-number.ppm", Text("P6\n123456789012 1\n255\n", 12), kSmallLimit, 0, "damaged PPM header"},
      {"maxval.pgm", Text("P5\n2 2\n0\n", 4), kSmallLimit, 0, "maxval 0 is outside 1..65535"},
      {"cut-data.ppm", Text("P6\n1000 1000\n255\n", 100), kSmallLimit, 0, "truncated PPM file"},
      // A file shorter than its samples is refused before they are allocated.
      {"allowed-but-empty.ppm", Text("P6\n8192 4096\n255\n", 100), kLargeLimit, 0, "truncated PPM file"},
      {"huge.jpg", JpegClaiming(65500, 65500), kSmallLimit, 0, "more than AGIF_MAX_PIXELS"},
      {"zero.jpg", JpegClaiming(16, 0), kSmallLimit, 0, "unreadable JPEG file"},
      {"cut-data.jpg", Cut(jpeg, jpeg.size() / 2), kSmallLimit, 64 * 64, "unreadable JPEG file"},
      // libjpeg only warns about a scan that ends early and fills in grey.
      {"cut-mid-scan.jpg", Fixture("cut-mid-scan.jpg"), kSmallLimit, 64 * 64,
       "unreadable JPEG file (Corrupt JPEG data: premature end of data segment)"},
      // Within the pixel limit, but its coefficients and pixels are not:
      // refused from the header, before anything of that size is allocated.
      {"progressive-cmyk-65500x2049.jpg", Fixture("progressive-cmyk-65500x2049.jpg"), kDefaultLimit, 0,
       "decoding this multi-scan JPEG needs 1078629780 bytes, more than AGIF_MAX_PIXELS allows (536870912 bytes)"},
      {"valid-progressive.jpg", Jpeg(64, 64, true), kSmallLimit, 64 * 64 * 3, ""},
      {"gif.png", Text("GIF89a\x01\x00\x01\x00", 20), kSmallLimit, 0, "not an image format agif reads"},
      {"plain.ppm", Text("P3\n1 1\n255\n1 2 3\n"), kSmallLimit, 0, "plain-text, bitmap or PAM"},
      {"empty.png", Bytes(), kSmallLimit, 0, "the file is empty"},
  };
}

struct Outcome {
  int exitCode = -1;
  int signal = 0;
  uint64_t peakBytes = 0;
  std::string stderrText;
};

// Runs `agif still` on `path` with AGIF_MAX_PIXELS set, under `ulimit -v` where
// the build allows it, and measures its peak resident size.
Outcome RunStill(const std::string& path, uint64_t limit) {
  const std::string agif = PluginDir() + "/agif";
  const std::string errors = path + ".stderr";
  const std::string logPrefix = path + ".sanitizer";
  const std::vector<std::string> sanitizer = SanitizerEnvironment(logPrefix);
  pid_t child = fork();
  if (child == 0) {
    setenv("AGIF_MAX_PIXELS", std::to_string(limit).c_str(), 1);
    for (const std::string& e : sanitizer) putenv(const_cast<char*>(e.c_str()));
    if (!freopen(errors.c_str(), "w", stderr)) _exit(126);
#if defined(AGIF_UNDER_ASAN)
    const std::string script = "exec \"$0\" \"$@\"";
#else
    const std::string script = "ulimit -v " + std::to_string(kAddressSpace / 1024) + " && exec \"$0\" \"$@\"";
#endif
    execl("/bin/sh", "sh", "-c", script.c_str(), agif.c_str(), "still", "-q", "-o", "out.gif", "-n", "2",
          path.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  Outcome out;
  int status = 0;
  struct rusage usage {};
  if (wait4(child, &status, 0, &usage) != child) return out;
  if (WIFEXITED(status)) out.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) out.signal = WTERMSIG(status);
  out.peakBytes = static_cast<uint64_t>(usage.ru_maxrss) * 1024;
  std::ifstream in(errors);
  out.stderrText.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  const std::string reports = TakeSanitizerReports(logPrefix);
  if (!reports.empty() || out.exitCode == kSanitizerExitCode)
    ADD_FAILURE() << "agif still " << path << " made a sanitizer report:\n" << reports;
  return out;
}

class HostileImagesTest : public InTempDir {};

TEST_F(HostileImagesTest, EachIsRefusedClearlyWithinAMemoryBudget) {
  if (access((PluginDir() + "/agif").c_str(), X_OK) != 0) GTEST_SKIP() << "agif is not built";
  for (const HostileImage& c : Cases()) {
    SCOPED_TRACE(c.name);
    WriteFile(c.name, c.bytes);
    Outcome out = RunStill(c.name, c.limit);
    EXPECT_EQ(out.signal, 0);
    // What the image itself may take (4 bytes a pixel while an alpha channel is
    // packed), plus the program and its libraries.
    uint64_t budget = c.held * 4 + 32 * kMiB;
#if defined(AGIF_UNDER_ASAN)
    budget += 512 * kMiB;  // shadow memory and quarantine
#endif
    EXPECT_LE(out.peakBytes, budget);
    if (c.says != nullptr && *c.says == '\0') {
      EXPECT_EQ(out.exitCode, 0) << out.stderrText;
      continue;
    }
    EXPECT_EQ(out.exitCode, 2) << out.stderrText;
    EXPECT_NE(out.stderrText.find(std::string(c.name) + ": "), std::string::npos) << out.stderrText;
    if (c.says != nullptr) {
      EXPECT_NE(out.stderrText.find(c.says), std::string::npos) << out.stderrText;
    }
  }
}

}  // namespace
