// A JPEG file through spoolex's decode with each writer: the switches chosen by the
// first two bytes of the input go through both parses, and the rest of the input is
// the JPEG file, decoded by the writer of the chosen format into memory as the
// driver does it. A file the library finishes must then have the size its format
// gives the decoded image.
//
// Byte 0: bits 0-2 the format (BMP, OS/2 BMP, PPM, Targa, GIF, GIF, PPM, BMP), bit 3
// -grayscale, bits 4-5 quantization (none, -colors N, -fast, -colors N -fast), bits
// 6-7 the scale (1/1, 1/2, 3/8, 1/8). Byte 1: bits 0-1 the dither mode (the
// library's, fs, none, ordered), bit 2 -onepass, bit 3 -nosmooth, bits 4-5 the DCT
// (the library's, int, fast, float), bit 6 a small memory limit, so whole-image
// arrays go to temporary files, bit 7 N = 256 instead of 17.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "codec/addon_messages.h"
#include "decompressor/decode_rows.h"
#include "decompressor/decompressor_switches.h"
#include "decompressor/marker_listing.h"
#include "decompressor/output_format.h"
#include "frontend/console.h"
#include "fuzz/program_run.h"
#include "tests/support/escaping_errors.h"

namespace {

using namespace decompressor;

// Bigger claims cost time without reaching new code.
constexpr unsigned long kMaxPixels = 1UL << 18;
constexpr int kMaxScans = 64;

constexpr const char* kFormatSwitches[] = {"-bmp",   "-os2", "-pnm", "-targa",
                                           "-gif",   "-png", "-ppm", "-bmp"};
constexpr const char* kScales[] = {"1/1", "1/2", "3/8", "1/8"};
constexpr const char* kDitherModes[] = {nullptr, "fs", "none", "ordered"};
constexpr const char* kDctMethods[] = {nullptr, "int", "fast", "float"};

std::vector<const char*> command_line(std::uint8_t first, std::uint8_t second) {
  std::vector<const char*> args = {"spoolex", kFormatSwitches[first & 7]};
  if (first & 0x08) args.push_back("-grayscale");
  if (first & 0x10) args.insert(args.end(), {"-colors", (second & 0x80) ? "256" : "17"});
  if (first & 0x20) args.push_back("-fast");
  args.insert(args.end(), {"-scale", kScales[(first >> 6) & 3]});
  if (const char* mode = kDitherModes[second & 3]) args.insert(args.end(), {"-dither", mode});
  if (second & 0x04) args.push_back("-onepass");
  if (second & 0x08) args.push_back("-nosmooth");
  if (const char* method = kDctMethods[(second >> 4) & 3])
    args.insert(args.end(), {"-dct", method});
  if (second & 0x40) args.insert(args.end(), {"-maxmemory", "8"});
  args.push_back("in.jpg");
  args.push_back(nullptr);
  return args;
}

// The source's pixels from a header read of its own, or 0 when it has none.
unsigned long source_pixels(const std::uint8_t* data, std::size_t size) {
  jpeg_decompress_struct cinfo;
  EscapingErrors errors;
  cinfo.err = throwing_errors(&errors);
  leave_out_library_lines(&errors);
  install_addon_messages(&errors.pub);
  jpeg_create_decompress(&cinfo);
  unsigned long pixels = 0;
  try {
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&cinfo, TRUE) == JPEG_HEADER_OK)
      pixels = static_cast<unsigned long>(cinfo.image_width) * cinfo.image_height;
  } catch (const LibraryError&) {
  }
  jpeg_destroy_decompress(&cinfo);
  return pixels;
}

// Ends a source with more scans than a fuzz run should wait for; the writers' own
// passes come through here too.
void limit_scans(j_common_ptr cinfo) {
  auto* source = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (source->input_scan_number > kMaxScans) ERREXIT(cinfo, JERR_NOT_COMPILED);
}

std::uint32_t le32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

unsigned le16(const unsigned char* p) { return p[0] | (p[1] << 8); }

std::uint32_t be32(const unsigned char* p) {
  return (static_cast<std::uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

// The file the writer of format made for the decoded image must be whole.
void check_output(const std::string& file, OutputFormat format, j_decompress_ptr cinfo) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(file.data());
  const std::size_t pixels = std::size_t{cinfo->output_width} * cinfo->output_height;
  switch (format) {
    case OutputFormat::Bmp:
    case OutputFormat::Os2Bmp: {
      if (file.size() < 26 || bytes[0] != 'B' || bytes[1] != 'M') std::abort();
      std::size_t row =
          (std::size_t{cinfo->output_width} * cinfo->output_components + 3) & ~std::size_t{3};
      if (le32(bytes + 2) != file.size()) std::abort();
      if (le32(bytes + 10) + row * cinfo->output_height != file.size()) std::abort();
      break;
    }
    case OutputFormat::Pnm: {
      std::string header = std::string(cinfo->out_color_components == 1 ? "P5" : "P6") + "\n" +
                           std::to_string(cinfo->output_width) + " " +
                           std::to_string(cinfo->output_height) + "\n255\n";
      if (file.compare(0, header.size(), header) != 0) std::abort();
      if (file.size() != header.size() + pixels * cinfo->out_color_components) std::abort();
      break;
    }
    case OutputFormat::Targa: {
      if (file.size() < 18) std::abort();
      std::size_t map_bytes = bytes[1] == 1 ? le16(bytes + 5) * 3 : 0;
      if (file.size() != 18 + map_bytes + pixels * (bytes[16] / 8)) std::abort();
      break;
    }
    case OutputFormat::Png: {
      static const std::string kSignature("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
      static const std::string kEnd("\0\0\0\0IEND\xae\x42\x60\x82", 12);
      if (file.size() < 24 + kEnd.size() || file.compare(0, 16, kSignature) != 0 ||
          file.compare(file.size() - kEnd.size(), kEnd.size(), kEnd) != 0)
        std::abort();
      if (be32(bytes + 16) != cinfo->output_width || be32(bytes + 20) != cinfo->output_height)
        std::abort();
      break;
    }
    case OutputFormat::Gif:
      if (file.size() < 8 || file.compare(0, 6, "GIF87a") != 0 ||
          file.compare(file.size() - 2, 2, "\0;", 2) != 0)
        std::abort();
      break;
    case OutputFormat::Rle:
      std::abort();  // never chosen above
  }
}

// Everything spoolex does to the file between the header read and the close.
struct DecodeRun {
  jpeg_decompress_struct cinfo;
  EscapingErrors errors;
  ProgressMonitor monitor{};  // extra-pass counts from 0, as start_progress_display sets them
  char* output_bytes = nullptr;
  std::size_t output_size = 0;
  DecompressorSwitches switches;
};

void decode(DecodeRun* run, std::vector<const char*>& args, const std::uint8_t* jpeg,
            std::size_t size, std::FILE* output) {
  int argc = static_cast<int>(args.size()) - 1;
  char** argv = const_cast<char**>(args.data());
  j_decompress_ptr cinfo = &run->cinfo;
  jpeg_set_marker_processor(cinfo, JPEG_COM, list_marker_text);
  jpeg_set_marker_processor(cinfo, JPEG_APP0 + 12, list_marker_text);
  parse_decompressor_switches(cinfo, &run->switches, argc, argv, 0, false);
  run->monitor.hook.progress_monitor = limit_scans;
  cinfo->progress = &run->monitor.hook;
  jpeg_mem_src(cinfo, jpeg, static_cast<unsigned long>(size));
  if (run->switches.output_format == OutputFormat::Png)
    jpeg_save_markers(cinfo, JPEG_APP0 + 2, 0xFFFF);
  jpeg_read_header(cinfo, TRUE);
  parse_decompressor_switches(cinfo, &run->switches, argc, argv, 0, true);
  ImageSink* sink = create_output_sink(cinfo, run->switches.output_format);
  sink->file = output;
  decode_rows(cinfo, sink, &run->monitor);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  prepare_program_run();
  start_program(ProgramKind::Spoolex, "spoolex", "spoolex");
  shared_run.reset();
  const std::uint8_t first = data[0], second = data[1];
  // An exact-size copy, so that the sanitizer sees any read past the end.
  const std::vector<std::uint8_t> jpeg(data + 2, data + size);
  unsigned long pixels = source_pixels(jpeg.data(), jpeg.size());
  if (pixels == 0 || pixels > kMaxPixels) return 0;
  std::vector<const char*> args = command_line(first, second);

  DecodeRun run;
  std::FILE* output = ::open_memstream(&run.output_bytes, &run.output_size);
  if (output == nullptr) std::abort();
  run.cinfo.err = throwing_errors(&run.errors);
  leave_out_library_lines(&run.errors);
  install_addon_messages(&run.errors.pub);
  jpeg_create_decompress(&run.cinfo);
  bool written = false;
  try {
    decode(&run, args, jpeg.data(), jpeg.size(), output);
    written = true;
  } catch (const LibraryError&) {
  } catch (const RunEnded&) {
    std::abort();  // the switches above are all valid
  }
  std::fclose(output);  // output_bytes and output_size are final now
  if (written) {
    check_output(std::string(run.output_bytes, run.output_size), run.switches.output_format,
                 &run.cinfo);
  }
  jpeg_destroy_decompress(&run.cinfo);
  std::free(run.output_bytes);
  return 0;
}
