// pressel's (and presselk's) command line, one line of the input per argument,
// through every cycle of its driver as far as the command line reaches: the first
// parse, the output name with its folder test and same-file refusal, the second
// parse with quality, tables, slots, sampling, progression and the scan script, and
// a small image compressed under those settings into nothing. The reader is left
// out: a 16x16 colour image stands for the input. Usage, refusals and library
// errors come back to the target.
#include <cstdint>
#include <cstring>
#include <string>

#include "compressor/compressor_switches.h"
#include "compressor/compressor_usage.h"
#include "compressor/output_naming.h"
#include "frontend/console.h"
#include "frontend/output_files.h"
#include "fuzz/discard_destination.h"
#include "fuzz/library_errors.h"
#include "fuzz/program_run.h"

namespace {

using namespace compressor;

constexpr JDIMENSION kSide = 16;

// a.ppm exists (same-file and folder-target names), out/ is a writable folder
// target, and each switch file comes good and bad.
constexpr WorkFolder::Entry kCompressorWorkFiles[] = {
    {"a.ppm", "P3 1 1 255 0 0 0\n"},
    {"out/", nullptr},
    {"tables.txt", "16 11 10 16 24 40 51 61 12 12 14 19 26 58 60 55\n"
                   "14 13 16 24 40 57 69 56 14 17 22 29 51 87 80 62\n"
                   "18 22 37 56 68 109 103 77 24 35 55 64 81 104 113 92\n"
                   "49 64 78 87 103 121 120 101 72 92 95 98 112 100 103 99\n"},
    {"bad_tables.txt", "1 2 3 x\n"},
    {"scans.txt", "0 1 2: 0 0 0 1;\n0: 1 63 0 0;\n1: 1 63 0 0;\n2: 1 63 0 0;\n0 1 2: 0 0 1 0;\n"},
    {"bad_scans.txt", "0 1 2: 0 0 0 0\n9: 1 x;\n"},
};

// Switch files are read only from plain names in the work folder: a path elsewhere
// could name a terminal or a pipe that never ends.
bool names_only_local_files(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i) {
    const char* arg = argv[i];
    if (arg[0] != '-') continue;
    bool reads_file = keyword_match(arg + 1, "qtables", 2) || keyword_match(arg + 1, "scans", 2);
    if (reads_file && std::strchr(argv[i + 1], '/') != nullptr) return false;
  }
  return true;
}

void compress_stand_in_image(j_compress_ptr cinfo) {
  DiscardDestination destination;
  install_discard_destination(cinfo, &destination);
  jpeg_start_compress(cinfo, TRUE);
  JSAMPLE row[kSide * 3];
  JSAMPROW rows[1] = {row};
  while (cinfo->next_scanline < cinfo->image_height) {
    for (JDIMENSION i = 0; i < kSide * 3; ++i)
      row[i] = static_cast<JSAMPLE>(i * 13 + cinfo->next_scanline * 7);
    jpeg_write_scanlines(cinfo, rows, 1);
  }
  jpeg_finish_compress(cinfo);
  cinfo->dest = nullptr;
}

// compress_one_file with the stand-in image in place of the input file.
int compress_cycle(j_compress_ptr cinfo, int argc, char** argv, int last_done) {
  cinfo->in_color_space = JCS_RGB;
  jpeg_set_defaults(cinfo);
  int index = parse_compressor_switches(cinfo, argc, argv, last_done, false);
  if (index >= argc) show_compressor_usage(kFullUsage);
  const std::string input = argv[index];
  begin_input(index, input);
  cinfo->image_width = kSide;
  cinfo->image_height = kSide;
  cinfo->input_components = 3;
  cinfo->in_color_space = JCS_RGB;
  cinfo->data_precision = 8;
  jpeg_default_colorspace(cinfo);
  parse_compressor_switches(cinfo, argc, argv, last_done, true);
  const std::string output = name_compressor_output(input, shared_run.output_target);
  if (!output_names_input(input, output) &&
      !output_names_later_input(output, later_inputs(argc, argv, index), argc, argv))
    compress_stand_in_image(cinfo);
  return index;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  prepare_program_run();
  start_program(ProgramKind::Pressel, "pressel", "pressel");
  reset_run_state(run_state);
  FuzzArguments arguments("pressel", data, size);
  int argc = arguments.argc();
  if (argc < 2 || !names_only_local_files(argc, arguments.argv())) return 0;
  InFolder in_work_folder(WorkFolder::get(kCompressorWorkFiles));
  jpeg_compress_struct cinfo;
  run_driver_cycles(
      &cinfo, argc, arguments.argv(), [](j_compress_ptr c) { jpeg_create_compress(c); },
      [](j_compress_ptr c) { jpeg_destroy_compress(c); }, compress_cycle);
  return 0;
}
