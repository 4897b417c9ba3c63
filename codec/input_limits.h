// Checks that stop a hostile JPEG input before it costs the machine memory, time or
// disk: a frame far larger than the file could code, and scans without end.
#pragma once

#include <cstdint>
#include <cstdio>

#include "codec/jpeg.h"

// The limits an input is checked against; the programs' switches set them.
struct InputLimits {
  int scan_limit;  // most scans an input may have; 0: no limit
};

constexpr InputLimits kDefaultInputLimits = {1000};

// The fewest bytes the frame that jpeg_read_header found can be Huffman-coded in:
// every 8x8 block of every component costs at least one bit (its DC difference),
// whatever the scans.
std::uint64_t least_coded_bytes(j_decompress_ptr cinfo);

// Call right after jpeg_read_header, before any image memory is requested: refuses,
// through cinfo's error manager, an input file that could not be whole or that has
// more scans than limits allow (TooManyScans, counted from its markers when the frame
// can have several). An input that is no regular file (a pipe, a device) passes; the
// progress monitor applies the scan limit to it while it is read.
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
