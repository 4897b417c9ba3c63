// spoolex's command line, one line of the input per argument, through every cycle
// of its driver: the first parse, the header read, the second parse with the
// decoding settings and the -map file, the writer of the chosen format, the output
// name with its folder test and same-file refusal, and the decode of a small JPEG
// under those settings into memory. Input names stand for two small JPEG files in
// memory (g.jpg is gray, every other existing file colour). Usage, refusals and
// library errors come back to the target.
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "decompressor/decode_rows.h"
#include "decompressor/decompressor_switches.h"
#include "decompressor/decompressor_usage.h"
#include "decompressor/marker_listing.h"
#include "decompressor/output_naming.h"
#include "frontend/console.h"
#include "frontend/output_files.h"
#include "platform/platform.h"
#include "fuzz/library_errors.h"
#include "fuzz/program_run.h"
#include "tests/support/jpeg_maker.h"

namespace {

using namespace decompressor;

// a.jpg and g.jpg exist, out/ is a writable folder target, and the maps are a
// good one, a bad one and one of too many colours.
constexpr WorkFolder::Entry kDecompressorWorkFiles[] = {
    {"a.jpg", "stands for a colour JPEG\n"},
    {"g.jpg", "stands for a gray JPEG\n"},
    {"out/", nullptr},
    {"map.ppm", "P3 2 2 255\n# a comment\n0 0 0 255 255 255\n255 0 0 0 0 255\n"},
    {"bad.ppm", "P6 0 0 255 "},
    {"wide.ppm", "P3 2 1 65535 0 0 0 1 1 1\n"},
};

// -map files are read only from plain names in the work folder: a path elsewhere
// could name a terminal or a pipe that never ends.
bool names_only_local_maps(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (argv[i][0] == '-' && keyword_match(argv[i] + 1, "map", 3) &&
        std::strchr(argv[i + 1], '/') != nullptr)
      return false;
  }
  return true;
}

// A 16x16 JPEG with a comment and an APP12 marker for the listing.
std::string make_small_jpeg(bool gray) {
  FixtureImage image;
  image.components = gray ? 1 : 3;
  image.quality = 75;
  image.comments = {std::string("Hi\r\n\xFF\\", 6)};
  image.markers = {{JPEG_APP0 + 12, std::string("Ducky\0\1", 7)}};
  return make_jpeg(image);
}

const std::string& stand_in_jpeg(const std::string& input) {
  static const std::string colour = make_small_jpeg(false);
  static const std::string gray = make_small_jpeg(true);
  return input == "g.jpg" ? gray : colour;
}

// The driver skips a name it cannot open; only a plain file could be opened here.
bool is_plain_file(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

struct MemoryOutput {
  char* bytes = nullptr;
  std::size_t size = 0;
  std::FILE* file = ::open_memstream(&bytes, &size);
  ~MemoryOutput() {
    std::fclose(file);
    std::free(bytes);
  }
};

void decode_to_memory(j_decompress_ptr cinfo, ImageSink* sink) {
  MemoryOutput output;
  if (output.file == nullptr) std::abort();
  ProgressMonitor monitor{};
  j_common_ptr common = reinterpret_cast<j_common_ptr>(cinfo);
  start_progress_display(common, &monitor, shared_run.quiet);
  sink->file = output.file;
  decode_rows(cinfo, sink, &monitor);
  end_progress_display(common, shared_run.quiet);
}

// decompress_one_file with the stand-in JPEG in place of the input file and memory
// in place of the output file.
int decompress_cycle(j_decompress_ptr cinfo, int argc, char** argv, int last_done) {
  jpeg_set_marker_processor(cinfo, JPEG_COM, list_marker_text);
  jpeg_set_marker_processor(cinfo, JPEG_APP0 + 12, list_marker_text);
  int index = parse_decompressor_switches(cinfo, argc, argv, last_done, false);
  if (index >= argc) show_decompressor_usage(kMissingNameTopic);
  const std::string input = argv[index];
  begin_input(index, input);
  if (!is_plain_file(input)) return index;
  const std::string& jpeg = stand_in_jpeg(input);
  jpeg_mem_src(cinfo, reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size());
  jpeg_read_header(cinfo, TRUE);
  index = parse_decompressor_switches(cinfo, argc, argv, last_done, true);
  ImageSink* sink = create_output_sink(cinfo, run_state.output_format);
  std::optional<std::string> output = derive_output_path(input, shared_run.output_target,
                                                         output_extension(run_state.output_format));
  if (!output || output_names_input(input, *output) ||
      output_names_later_input(*output, later_inputs(argc, argv, index), argc, argv))
    return index;
  decode_to_memory(cinfo, sink);
  return index;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  prepare_program_run();
  start_program(ProgramKind::Spoolex, "spoolex", "spoolex");
  reset_run_state(run_state);
  FuzzArguments arguments("spoolex", data, size);
  int argc = arguments.argc();
  if (argc < 2 || !names_only_local_maps(argc, arguments.argv())) return 0;
  InFolder in_work_folder(WorkFolder::get(kDecompressorWorkFiles));
  jpeg_decompress_struct cinfo;
  run_driver_cycles(
      &cinfo, argc, arguments.argv(), [](j_decompress_ptr c) { jpeg_create_decompress(c); },
      [](j_decompress_ptr c) { jpeg_destroy_decompress(c); }, decompress_cycle);
  return 0;
}
