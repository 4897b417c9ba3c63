#include "compressor/trellis/trellis_compress.h"

#include <string>

#include "codec/icc_markers.h"
#include "codec/progress.h"
#include "compressor/trellis/coefficient_passes.h"
#include "frontend/run_state.h"

namespace trellis {

namespace {

// The first pass prices plain rounding; each quantisation pass after it prices the
// symbols of the one before, and the last is written.
constexpr int kQuantisationPasses = 2;

// -dct chooses among the library's transforms, which this path does not use; noted
// once a run.
void note_ignored_dct() {
  if (shared_run.dct_note_shown) return;
  shared_run.dct_note_shown = true;
  print_message_line(shared_run.program_name +
                     ": -dct is ignored under -trellis, which has a transform of its own");
}

// The library counts its own passes only once they begin; until then the display
// would count the quantiser's alone. An optimized or progressive file takes a
// statistics pass and an output pass for each scan.
void count_library_passes(j_compress_ptr cinfo) {
  if (cinfo->progress == nullptr) return;
  const int scans = cinfo->scan_info != nullptr && cinfo->num_scans > 0 ? cinfo->num_scans : 1;
  const bool gathers = cinfo->optimize_coding || cinfo->progressive_mode;
  cinfo->progress->total_passes = gathers ? 2 * scans : scans;
}

}  // namespace

void compress_image(j_compress_ptr cinfo, ImageSource* source, std::FILE* output,
                    float lambda_scale) {
  jpeg_stdio_dest(cinfo, output);
  const BlockGeometry geometry = plan_block_geometry(cinfo);
  CoefficientPasses* passes = request_coefficient_passes(cinfo, geometry, lambda_scale);
  ColourSampler* sampler = start_colour_sampling(cinfo, geometry, source);
  announce_coefficient_passes(cinfo, kQuantisationPasses);
  // Realizes the arrays (the reader's too) and writes the header: the arrays are
  // filled after it, as the library's coefficient interface asks.
  jpeg_write_coefficients(cinfo, coefficient_arrays(passes));
  write_icc_markers(cinfo, source->icc_profile, source->icc_length);
  count_library_passes(cinfo);
  transform_image(passes, sampler);
  (*source->finish)(cinfo, source);
  for (int pass = 1; pass <= kQuantisationPasses; ++pass)
    quantise_image(passes, pass == kQuantisationPasses);
  jpeg_finish_compress(cinfo);
}

}  // namespace trellis

namespace compressor {

void compress_with_trellis(j_compress_ptr cinfo, ImageSource* source, std::FILE* output,
                           bool dct_given) {
  if (dct_given) trellis::note_ignored_dct();
  trellis::compress_image(cinfo, source, output, 1.0f);
}

}  // namespace compressor
