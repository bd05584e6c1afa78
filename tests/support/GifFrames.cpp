// gif_frames GIF PREFIX: decodes GIF with giflib (tests/support/GifDecode.h),
// writes each frame as a viewer shows it to PREFIX-K.pam (red, green, blue,
// alpha; alpha 0 where nothing is shown), K from 1, and prints one line a
// frame: "K DELAY_MS". For the shell tests, which compare the frames with
// ImageMagick. Exits 1 when the GIF cannot be decoded.
#include <cstdio>
#include <string>

#include "tests/support/GifDecode.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: gif_frames GIF PREFIX\n");
    return 2;
  }
  const DecodedGif gif = DecodeGifFile(argv[1]);
  if (!gif.ok) {
    std::fprintf(stderr, "gif_frames: %s: %s\n", argv[1], gif.error.c_str());
    return 1;
  }
  for (size_t k = 0; k < gif.composed.size(); ++k) {
    const std::string path = std::string(argv[2]) + "-" + std::to_string(k + 1) + ".pam";
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) {
      std::fprintf(stderr, "gif_frames: %s cannot be written\n", path.c_str());
      return 1;
    }
    std::fprintf(out, "P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n", gif.width, gif.height);
    for (uint32_t pixel : gif.composed[k]) {
      const bool shown = pixel != kNoPixel;
      const unsigned char rgba[4] = {static_cast<unsigned char>(pixel >> 16), static_cast<unsigned char>(pixel >> 8),
                                     static_cast<unsigned char>(pixel), static_cast<unsigned char>(shown ? 255 : 0)};
      std::fwrite(rgba, 1, 4, out);
    }
    std::fclose(out);
    std::printf("%zu %d\n", k + 1, gif.frames[k].delay * 10);
  }
  return 0;
}
