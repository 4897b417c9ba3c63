// Checks that stop a hostile JPEG input before it costs the machine memory, time or
// disk: a frame far larger than the file could code, and scans without end.
#pragma once

#include <cstdint>
#include <cstdio>

#include "codec/jpeg.h"

// The limits an input is checked against; the programs' switches set them.
struct InputLimits {
  int scan_limit;  // most scans an input may have; 0: no limit
  // Most pixels of an image whose data cannot bound its size (arithmetic coding, a
  // pipe, PNG); 0: no limit. 500 million holds the largest frames cameras write
  // (400-megapixel multi-shot) with room, and is 2.8 times Pillow's refusal.
  std::uint64_t pixel_limit;
};

constexpr InputLimits kDefaultInputLimits = {1000, 500'000'000};

// Refuses, with PixelsBeyondLimit and the declared size, an image of width x height
// beyond pixel_limit (0: no limit), before any of its memory is requested.
void refuse_pixels_beyond_limit(j_common_ptr cinfo, std::uint64_t width, std::uint64_t height,
                                std::uint64_t pixel_limit);

// The fewest bytes the frame that jpeg_read_header found can be Huffman-coded in:
// every 8x8 block of every component costs at least one bit (its DC difference),
// whatever the scans.
std::uint64_t least_coded_bytes(j_decompress_ptr cinfo);

// Call right after jpeg_read_header, before any image memory is requested: refuses,
// through cinfo's error manager, an input file that could not be whole, that has more
// scans than limits allow (TooManyScans, counted from its markers when the frame can
// have several), or whose size its data cannot bound (arithmetic-coded, or no regular
// file: a pipe, a device) and whose frame is beyond the pixel limit. The progress
// monitor applies the scan limit to a pipe while it is read.
void refuse_input_beyond_limits(j_decompress_ptr cinfo, std::FILE* input,
                                const InputLimits& limits);

// The size check of refuse_input_beyond_limits: refuses, with InputSmallerThanFrame,
// a Huffman-coded input whose file is smaller than least_coded_bytes. A file cut
// short still passes unless most of it is missing; an input of unknown size and an
// arithmetic-coded one, which can code a block in less than a bit, always pass.
void refuse_input_smaller_than_frame(j_decompress_ptr cinfo, std::FILE* input);

// Refuses, with TooManyScans, an input that has begun a scan beyond scan_limit (0: no
// limit). The progress monitor calls it each time
// the library consumes input (jpeg_read_coefficients, and jpeg_start_decompress for
// a file of several scans), before the scan's data is decoded.
void refuse_scans_beyond_limit(j_decompress_ptr cinfo, int scan_limit);
