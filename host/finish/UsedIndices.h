// The indices an image uses, read from its LZW code stream without decoding
// its pixels. Every string a code stands for begins with a pixel that some
// code's string began with before, so the indices used are the first pixels
// of the codes' strings: a table of 4096 first pixels and lengths, a step a
// code, where decoding writes every pixel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// `subBlocks` as they follow the LZW minimum code size (count bytes
// included, the terminator not). True with used[i] set for each index the
// image's `pixels` use (256 flags) when the stream is one our LZW coder
// writes: valid codes and exactly `pixels` pixels before the end code or the
// end of the data. False otherwise: the image is then decoded to know.
bool UsedIndicesOf(int codeSize, const std::vector<uint8_t>& subBlocks, size_t pixels, std::vector<bool>& used);
