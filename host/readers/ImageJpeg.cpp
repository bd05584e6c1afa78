// JPEG through libjpeg-turbo, decoded straight into blue, green, red rows.
// Errors jump back here instead of ending the program.
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>

#include <jpeglib.h>  // needs size_t and FILE first
#include <jerror.h>

#include "host/readers/ImageFile.h"

namespace {

// A progressive JPEG may hold any number of scans, each a pass over the whole
// image; real files have about ten. More than this is a file built to stall us.
constexpr int kMaxJpegScans = 1000;

// What must survive a longjmp lives outside the frame that calls setjmp.
struct JpegRead {
  jpeg_error_mgr manager;  // first: libjpeg hands back a pointer to it
  jpeg_progress_mgr progress;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  jpeg_decompress_struct info;
  std::vector<uint8_t> row;  // one CMYK row
};

void JpegFail(j_common_ptr info) {
  auto* read = reinterpret_cast<JpegRead*>(info->err);
  (*info->err->format_message)(info, read->message);
  std::longjmp(read->jump, 1);
}

// libjpeg only warns about corrupt data (the file or a scan ending early, a
// bad code, bytes out of place) and goes on with grey or garbage pixels; a
// broken file is an error here.
bool IsCorruptData(int code) {
  switch (code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_EXTRANEOUS_DATA:
    case JWRN_NOT_SEQUENTIAL:
    case JWRN_BOGUS_PROGRESSION:
      return true;
    default:
      return false;
  }
}

void JpegMessage(j_common_ptr info, int level) {
  if (level < 0 && IsCorruptData(info->err->msg_code)) JpegFail(info);
}

// A JPEG of several scans (progressive ones) is decoded through a buffer of
// every DCT coefficient of the image, 2 bytes for each sample of each
// component, allocated whole when decoding starts.
uint64_t CoefficientBytes(const jpeg_decompress_struct& info) {
  if (!jpeg_has_multiple_scans(const_cast<j_decompress_ptr>(&info))) return 0;
  uint64_t bytes = 0;
  for (int c = 0; c < info.num_components; ++c) {
    const jpeg_component_info& comp = info.comp_info[c];
    const uint64_t h = uint64_t(comp.h_samp_factor), v = uint64_t(comp.v_samp_factor);
    const uint64_t across = (uint64_t(comp.width_in_blocks) + h - 1) / h * h;
    const uint64_t down = (uint64_t(comp.height_in_blocks) + v - 1) / v * v;
    bytes += across * down * DCTSIZE2 * sizeof(JCOEF);
  }
  return bytes;
}

// What decoding will hold besides libjpeg's small buffers: the pixels, and the
// coefficients of a multi-scan image. Bounded like every image: 4 bytes for
// each pixel the limit allows.
bool CheckJpegMemory(const std::string& path, const jpeg_decompress_struct& info, uint64_t maxPixels,
                     std::string& error) {
  const uint64_t needed = uint64_t(info.image_width) * info.image_height * 3 + CoefficientBytes(info);
  const uint64_t allowed = maxPixels * 4;
  if (needed <= allowed) return true;
  error = path + ": decoding this multi-scan JPEG needs " + std::to_string(needed) +
          " bytes, more than AGIF_MAX_PIXELS allows (" + std::to_string(allowed) + " bytes)";
  return false;
}

void JpegProgress(j_common_ptr info) {
  auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
  if (decompress->input_scan_number <= kMaxJpegScans) return;
  auto* read = reinterpret_cast<JpegRead*>(info->err);
  std::snprintf(read->message, sizeof read->message, "more than %d scans", kMaxJpegScans);
  std::longjmp(read->jump, 1);
}

bool DecodeJpeg(std::FILE* file, const std::string& path, const ImageReadOptions& options, HostPicture& picture,
                JpegRead& read, std::string& error) {
  jpeg_decompress_struct& info = read.info;
  info.err = jpeg_std_error(&read.manager);
  read.manager.error_exit = JpegFail;
  read.manager.emit_message = JpegMessage;
  if (setjmp(read.jump)) {
    jpeg_destroy_decompress(&info);
    error = path + ": unreadable JPEG file (" + read.message + ")";
    return false;
  }
  jpeg_create_decompress(&info);
  read.progress.progress_monitor = JpegProgress;
  info.progress = &read.progress;
  jpeg_stdio_src(&info, file);
  jpeg_read_header(&info, TRUE);
  if (!CheckImageSize(path, info.image_width, info.image_height, options.maxPixels, error) ||
      !CheckJpegMemory(path, info, options.maxPixels, error)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  picture.width = int32_t(info.image_width);
  picture.height = int32_t(info.image_height);
  if (options.headerOnly) {
    jpeg_destroy_decompress(&info);
    return true;
  }
  const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
  jpeg_start_decompress(&info);
  const size_t width = info.output_width, height = info.output_height;
  try {
    picture.pixels.resize(width * height * 3);
    if (cmyk) read.row.resize(width * 4);
  } catch (const std::bad_alloc&) {
    jpeg_destroy_decompress(&info);
    throw;
  }
  // Adobe writes CMYK inverted (0 = full ink); that is what nearly every CMYK JPEG is.
  const bool inverted = info.saw_Adobe_marker;
  while (info.output_scanline < info.output_height) {
    uint8_t* out = picture.pixels.data() + (height - 1 - info.output_scanline) * width * 3;
    JSAMPROW target = cmyk ? read.row.data() : out;
    jpeg_read_scanlines(&info, &target, 1);
    if (cmyk) {
      for (size_t x = 0; x < width; ++x) {
        unsigned c = read.row[4 * x], m = read.row[4 * x + 1], y = read.row[4 * x + 2], k = read.row[4 * x + 3];
        if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
        out[3 * x] = uint8_t((y * k + 127) / 255);
        out[3 * x + 1] = uint8_t((m * k + 127) / 255);
        out[3 * x + 2] = uint8_t((c * k + 127) / 255);
      }
    }
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

}  // namespace

bool ReadJpegFile(std::FILE* file, const std::string& path, const ImageReadOptions& options, HostPicture& picture,
                  std::string& error) {
  JpegRead read{};
  return DecodeJpeg(file, path, options, picture, read, error);
}
