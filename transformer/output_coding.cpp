/*
 * Decides how the output's coefficients are coded, or that the input's bytes can go out untouched.
 * The caller asks markers_to_save before reading the source, then choose_output_coding once the
 * destination is set up, and calls copy_input when the answer is that the input is the output.
 * Under -smallest the transform has already run by then, which the returned flag tells the caller.
 * Settings and the chosen scan script are left in the destination codec.
 */
#include "transformer/output_coding.h"

#include <vector>

#include "platform/platform.h"
#include "transformer/engine/scan_search.h"

namespace transformer {

namespace {

constexpr long kSoiBytes = 2, kEoiBytes = 2;
// Marker, length field and payload: 18 bytes for JFIF, 16 for Adobe.
constexpr long kJfifBytes = 2 + 2 + 14, kAdobeBytes = 2 + 2 + 12;
constexpr std::size_t kCopyChunk = 64 * 1024;

// A restart switch rules out passing the input through, and it also keeps the source's own
// interval from being inherited.
bool restart_given(j_compress_ptr destination) {
  return destination->restart_interval != 0 || destination->restart_in_rows != 0;
}

// The output would hold the input's own coefficients and every one of its markers.
bool keeps_input_content(CodecPair* codecs, const TransformJob& job) {
  // Each of these alters the coefficients, so the markers need no look.
  if (job.request.kind != TransformKind::None || job.crop.given || job.request.to_grayscale)
    return false;
  return kept_markers(&codecs->source, &codecs->destination, job.copy_mode, job.edits,
                      job.request)
      .unchanged;
}

// What the library writes before the first scan: SOI, its own JFIF or Adobe header,
// the kept markers, a DQT marker for each table in use, and the frame header.
long header_bytes(CodecPair* codecs, const TransformJob& job) {
  j_compress_ptr destination = &codecs->destination;
  long bytes =
      kSoiBytes +
      kept_markers(&codecs->source, destination, job.copy_mode, job.edits, job.request).bytes;
  if (destination->write_JFIF_header) bytes += kJfifBytes;
  if (destination->write_Adobe_marker) bytes += kAdobeBytes;
  // Components that share a table are charged for it once, since the library writes each slot a
  // single time.
  bool used[NUM_QUANT_TBLS] = {};
  for (int ci = 0; ci < destination->num_components; ++ci)
    used[destination->comp_info[ci].quant_tbl_no] = true;
  for (int slot = 0; slot < NUM_QUANT_TBLS; ++slot) {
    if (!used[slot]) continue;
    bool wide = false;
    // One value above 255 makes the whole table 16-bit: 133 bytes in place of 69.
    for (UINT16 value : destination->quant_tbl_ptrs[slot]->quantval) wide = wide || value > 255;
    bytes += 2 + 2 + 1 + DCTSIZE2 * (wide ? 2 : 1);
  }
  // Three components, two 8-bit tables, a JFIF header and no kept markers give 2 + 18 + 2 * 69 +
  // 19 = 177.
  return bytes + 2 + 2 + 6 + 3L * destination->num_components;
}

// The script jpeg_simple_progression gives this destination, which keeps none.
std::vector<jpeg_scan_info> library_script(j_compress_ptr destination) {
  jpeg_simple_progression(destination);
  std::vector<jpeg_scan_info> script(destination->scan_info,
                                     destination->scan_info + destination->num_scans);
  // The vector holds copies by now, so the destination can go without a script until
  // install_script gives it the chosen one.
  destination->scan_info = nullptr;
  destination->num_scans = 0;
  return script;
}

// The library reads the script until jpeg_finish_compress: it lives in the image pool.
void install_script(j_compress_ptr destination, const std::vector<jpeg_scan_info>& script) {
  // The caller's vector is gone before compression starts, so the scans are copied; the library
  // frees the pool itself.
  auto* scans = static_cast<jpeg_scan_info*>((*destination->mem->alloc_small)(
      reinterpret_cast<j_common_ptr>(destination), JPOOL_IMAGE,
      sizeof(jpeg_scan_info) * script.size()));
  std::copy(script.begin(), script.end(), scans);
  destination->scan_info = scans;
  destination->num_scans = static_cast<int>(script.size());
}

// The input is the output only when it is a file that can be read again.
bool input_is_smaller(std::FILE* input, long output_bytes) {
  std::optional<std::uint64_t> input_bytes = regular_file_size(input);
  // A tie goes to the input, which then needs no recoding.
  return input_bytes && *input_bytes <= static_cast<std::uint64_t>(output_bytes);
}

OutputCoding choose_smallest(CodecPair* codecs, TransformJob* job, jvirt_barray_ptr* source_arrays,
                             jvirt_barray_ptr* destination_arrays, std::FILE* input) {
  j_compress_ptr destination = &codecs->destination;
  destination->optimize_coding = TRUE;
  set_block_geometry(destination);
  // Fills destination_arrays, which the search below measures. Both returns therefore report the
  // blocks as transformed, and the caller must not transform them again.
  execute_transform(&codecs->source, destination, source_arrays, &job->request);
  ScanImage image = scan_image_of(destination, common_of(&codecs->source), destination_arrays);
  ScriptChoice choice = smallest_script(image, library_script(destination));
  // An arithmetic-coded input is never the output: every decoder reads Huffman codes.
  if (!codecs->source.arith_code && !restart_given(destination) &&
      keeps_input_content(codecs, *job) &&
      input_is_smaller(input, header_bytes(codecs, *job) + choice.bytes + kEoiBytes))
    return {true, true};
  install_script(destination, choice.scans);
  return {false, true};
}

OutputCoding keep_input_coding(CodecPair* codecs, const TransformJob& job, std::FILE* input) {
  j_compress_ptr destination = &codecs->destination;
  j_decompress_ptr source = &codecs->source;
  // No sizes are compared here: an input that needs no change goes out as it is.
  if (job.autorotate && !job.coding_given && !restart_given(destination) &&
      regular_file_size(input) && keeps_input_content(codecs, job))
    return {true, false};
  destination->optimize_coding = TRUE;
  // Takes the library's standard script, not the scan order of the source.
  if (!job.coding_given && source->progressive_mode) jpeg_simple_progression(destination);
  if (!restart_given(destination)) destination->restart_interval = source->restart_interval;
  return {false, false};
}

}  // namespace

MarkerCopyMode markers_to_save(const TransformJob& job) {
  // kept_markers can judge only what was saved, so a marker skipped at reading would go unnoticed.
  // job.copy_mode still decides later what is kept.
  return job.smallest || job.autorotate ? MarkerCopyMode::All : job.copy_mode;
}

OutputCoding choose_output_coding(CodecPair* codecs, TransformJob* job,
                                  jvirt_barray_ptr* source_arrays,
                                  jvirt_barray_ptr* destination_arrays, std::FILE* input) {
  // -smallest wins over keeping the input's coding. With neither, the destination's settings stay
  // as the switches left them and the caller transforms.
  if (job->smallest) return choose_smallest(codecs, job, source_arrays, destination_arrays, input);
  if (job->keeps_input_coding) return keep_input_coding(codecs, *job, input);
  return {false, false};
}

void copy_input(j_decompress_ptr source, std::FILE* input, std::FILE* output) {
  std::optional<std::uint64_t> size = regular_file_size(input);
  std::vector<unsigned char> chunk(kCopyChunk);
  // A size of 150000 is copied as 65536, 65536 and 18928 bytes; without a size nothing is written.
  for (std::uint64_t done = 0; size && done < *size;) {
    std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(kCopyChunk, *size - done));
    std::size_t got = read_at_most(input, done, chunk.data(), wanted);
    // ERREXIT does not return; without it a file that shrank would loop here forever.
    if (got == 0) ERREXIT(source, JERR_FILE_READ);
    if (std::fwrite(chunk.data(), 1, got, output) != got) ERREXIT(source, JERR_FILE_WRITE);
    done += got;
  }
}

}  // namespace transformer
