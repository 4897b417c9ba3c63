// A JPEG file through orvex's transcode path: the switches chosen by the first two
// bytes of the input go through both parses, and the rest of the input is the
// source file, read, transformed and written with marker copying as the driver
// does it. The output must then read back through the library with the geometry
// the transform promises.
//
// Byte 0: bits 0-2 the transform kind, bit 3 -trim, bit 4 -grayscale, bits 5-6 the
// copy mode (none, comments, all, all), bit 7 -progressive. Byte 1: bit 0 a restart
// interval, bit 1 -nooptimize, bit 2 a small memory limit, so the arrays go to
// temporary files, bit 3 a scan script for three components, bit 4 -autorotate in
// place of the kind's switch, bit 5 -nogps, bit 6 -crop of a region that starts
// inside every frame of the source, bit 7 that region as +X+Y. Bits 1 and 3 together
// give -smallest in place of both and of -progressive, which it refuses.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "frontend/console.h"
#include "fuzz/program_run.h"
#include "fuzz/transformer_files.h"
#include "tests/support/escaping_errors.h"
#include "transformer/orvex_switches.h"
#include "transformer/transcode.h"

namespace {

using namespace transformer;

// Bigger claims cost time without reaching new code.
constexpr long kMaxBlocks = 1L << 15;
constexpr const char* kMaxScans = "256";

constexpr const char* kKindSwitches[][2] = {
    {nullptr, nullptr}, {"-flip", "h"}, {"-flip", "v"}, {"-transpose", nullptr},
    {"-transverse", nullptr}, {"-rotate", "90"}, {"-rotate", "180"}, {"-rotate", "270"},
};
constexpr const char* kCopyModes[] = {"none", "comments", "all", "all"};

std::vector<const char*> command_line(std::uint8_t first, std::uint8_t second,
                                      const std::string& crop) {
  // The driver's own watch ends a source beyond the scan limit.
  std::vector<const char*> args = {"orvex", "-scanlimit", kMaxScans};
  if (second & 0x10) {
    args.push_back("-autorotate");
  } else {
    for (const char* word : kKindSwitches[first & 7]) {
      if (word != nullptr) args.push_back(word);
    }
  }
  if (first & 0x08) args.push_back("-trim");
  if (first & 0x10) args.push_back("-grayscale");
  args.push_back("-copy");
  args.push_back(kCopyModes[(first >> 5) & 3]);
  const bool smallest = (second & 0x0A) == 0x0A;
  if ((first & 0x80) && !smallest) args.push_back("-progressive");
  if (second & 0x01) args.insert(args.end(), {"-restart", "1"});
  if (smallest) args.push_back("-smallest");
  if ((second & 0x02) && !smallest) args.push_back("-nooptimize");
  if (second & 0x04) args.insert(args.end(), {"-maxmemory", "64"});
  if ((second & 0x08) && !smallest) args.insert(args.end(), {"-scans", "scans.txt"});
  if (second & 0x20) args.push_back("-nogps");
  if (second & 0x40) args.insert(args.end(), {"-crop", crop.c_str()});
  args.push_back("in.jpg");
  args.push_back(nullptr);
  return args;
}

// With a margin for the rounding up to whole sampling groups.
long blocks_of(const jpeg_decompress_struct& cinfo) {
  long total = 0;
  for (int ci = 0; ci < cinfo.num_components; ++ci) {
    const jpeg_component_info& comp = cinfo.comp_info[ci];
    total += static_cast<long>(comp.width_in_blocks + 4) * (comp.height_in_blocks + 4);
  }
  return total;
}

struct SourceHeader {
  long blocks;  // -1 when the source has no header
  JDIMENSION width, height;
};

// The source's blocks and size, from a header read of its own.
SourceHeader source_header(const std::uint8_t* data, std::size_t size) {
  struct Probe {
    jpeg_decompress_struct cinfo;
    EscapingErrors errors;
    SourceHeader header;
  };
  static Probe probe;  // read after a longjmp
  probe.cinfo.err = escaping_errors(&probe.errors);
  leave_out_library_lines(&probe.errors);
  probe.header = {-1, 0, 0};
  jpeg_create_decompress(&probe.cinfo);
  if (setjmp(probe.errors.escape) == 0) {
    jpeg_mem_src(&probe.cinfo, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&probe.cinfo, TRUE) == JPEG_HEADER_OK)
      probe.header = {blocks_of(probe.cinfo), probe.cinfo.image_width, probe.cinfo.image_height};
  }
  jpeg_destroy_decompress(&probe.cinfo);
  return probe.header;
}

// A region whose corner lies within half the shorter side: every frame the source
// can give, turned or trimmed, keeps more than half of each side.
std::string crop_value(std::uint8_t second, const SourceHeader& header) {
  JDIMENSION shorter = std::min(header.width, header.height);
  std::string corner = "+" + std::to_string(shorter / 3) + "+" + std::to_string(shorter / 4);
  if (second & 0x80) return corner;
  return std::to_string(shorter / 2 + 1) + "x" + std::to_string(shorter / 3 + 1) + corner;
}

struct Geometry {
  JDIMENSION width, height;
  int components;
};

bool transposes(TransformKind kind) {
  return kind == TransformKind::Transpose || kind == TransformKind::Transverse ||
         kind == TransformKind::Rotate90 || kind == TransformKind::Rotate270;
}

// Everything the error path touches lives outside the frame that setjmp saves.
struct TranscodeRun {
  CodecPair codecs;
  EscapingErrors errors;  // both objects: one escape
  std::FILE* input;
  std::FILE* output;
  char* output_bytes;
  std::size_t output_size;
  Geometry source;
  TransformRequest request;  // as the file's header completed it
};

void transcode(TranscodeRun* run, std::vector<const char*>& args) {
  int argc = static_cast<int>(args.size()) - 1;
  char** argv = const_cast<char**>(args.data());
  CodecPair* codecs = &run->codecs;
  TransformerSwitches switches;
  parse_switches(kOrvex, &codecs->destination, &switches, argc, argv, 0, false);
  share_settings_with_source(codecs);
  TransformJob job = job_from_switches(switches);
  transcode_file(codecs, run->input, run->output, &job, {&kOrvex, {argc, argv, 0}}, nullptr);
  run->source = {codecs->source.image_width, codecs->source.image_height,
                 codecs->source.num_components};
  run->request = job.request;
  finish_codecs(codecs);
}

// The output must be a JPEG file the library reads to its end, no larger than the
// source on either axis (after the swap of a transposing kind), the same size where
// nothing is trimmed, the crop's size where one was placed, and with one component
// after a reduction to grayscale.
void check_output(const TranscodeRun& run, std::uint8_t first) {
  struct Reader {
    jpeg_decompress_struct cinfo;
    EscapingErrors errors;
  };
  static Reader reader;
  reader.cinfo.err = escaping_errors(&reader.errors);
  leave_out_library_lines(&reader.errors);
  jpeg_create_decompress(&reader.cinfo);
  if (setjmp(reader.errors.escape) != 0) std::abort();
  jpeg_mem_src(&reader.cinfo, reinterpret_cast<const unsigned char*>(run.output_bytes),
               static_cast<unsigned long>(run.output_size));
  jpeg_read_header(&reader.cinfo, TRUE);
  jpeg_read_coefficients(&reader.cinfo);
  if (reader.errors.pub.num_warnings != 0) std::abort();
  Geometry expected = run.source;
  if (transposes(run.request.kind)) std::swap(expected.width, expected.height);
  bool trimmed = run.request.trim_edges;
  JDIMENSION width = reader.cinfo.image_width, height = reader.cinfo.image_height;
  if (width > expected.width || height > expected.height) std::abort();
  if (run.request.crop) {
    if (width != run.request.crop_width || height != run.request.crop_height) std::abort();
  } else if (!trimmed && (width != expected.width || height != expected.height)) {
    std::abort();
  }
  if ((first & 0x10) && reader.cinfo.num_components != 1) std::abort();
  if (!(first & 0x10) && reader.cinfo.num_components != expected.components) std::abort();
  jpeg_finish_decompress(&reader.cinfo);
  jpeg_destroy_decompress(&reader.cinfo);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  prepare_program_run();
  start_program(ProgramKind::Orvex, "orvex", "orvex");
  shared_run.reset();
  const std::uint8_t first = data[0], second = data[1];
  const std::uint8_t* jpeg = data + 2;
  std::size_t jpeg_size = size - 2;
  SourceHeader header = source_header(jpeg, jpeg_size);
  if (header.blocks < 0 || header.blocks > kMaxBlocks) return 0;
  const std::string crop = crop_value(second, header);
  std::vector<const char*> args = command_line(first, second, crop);
  ScratchFolder folder(transformer_files());  // for scans.txt

  TranscodeRun* run = new TranscodeRun();
  run->input = ::fmemopen(const_cast<std::uint8_t*>(jpeg), jpeg_size, "rb");
  run->output = ::open_memstream(&run->output_bytes, &run->output_size);
  if (run->input == nullptr || run->output == nullptr) std::abort();
  escaping_errors(&run->errors);
  leave_out_library_lines(&run->errors);
  run->codecs.source.err = &run->errors.pub;
  jpeg_create_decompress(&run->codecs.source);
  run->codecs.destination.err = &run->errors.pub;
  jpeg_create_compress(&run->codecs.destination);
  volatile bool written = false;  // read after a longjmp
  if (setjmp(run->errors.escape) == 0) {
    try {
      transcode(run, args);
      written = true;
    } catch (const RunEnded&) {
      std::abort();  // the switches above are all valid
    }
  }
  if (!written) {
    jpeg_destroy_compress(&run->codecs.destination);
    jpeg_destroy_decompress(&run->codecs.source);
  }
  std::fclose(run->input);
  std::fclose(run->output);  // output_bytes and output_size are final now
  if (written) check_output(*run, first);
  std::free(run->output_bytes);
  delete run;
  return 0;
}
