// A thumbnail region that no lossless crop can keep: its pixels, decoded in the
// file's own colour space, encoded again with the file's sampling and quantisation
// tables, so that it keeps the quality the camera chose for it.
#include "transformer/metadata/thumbnail_transform.h"

namespace {

struct RecodeJob {
  const JOCTET* bytes;
  std::size_t size;
  JDIMENSION x, y, width, height;
};

// Every row of the image, its samples side by side, from the image pool.
JSAMPARRAY decode_whole(j_decompress_ptr source) {
  source->out_color_space = source->jpeg_color_space;  // no colour conversion either way
  source->do_fancy_upsampling = FALSE;
  jpeg_start_decompress(source);
  JDIMENSION row_size = source->output_width * static_cast<JDIMENSION>(source->output_components);
  JSAMPARRAY rows = (*source->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(source),
                                                 JPOOL_IMAGE, row_size, source->output_height);
  while (source->output_scanline < source->output_height)
    jpeg_read_scanlines(source, rows + source->output_scanline,
                        source->output_height - source->output_scanline);
  return rows;
}

void copy_tables(j_decompress_ptr source, j_compress_ptr destination) {
  for (int t = 0; t < NUM_QUANT_TBLS; ++t) {
    if (source->quant_tbl_ptrs[t] == nullptr) continue;
    if (destination->quant_tbl_ptrs[t] == nullptr)
      destination->quant_tbl_ptrs[t] = jpeg_alloc_quant_table(reinterpret_cast<j_common_ptr>(destination));
    // A decoder takes a zero step, which the encoder would divide by.
    for (int k = 0; k < DCTSIZE2; ++k) {
      UINT16 step = source->quant_tbl_ptrs[t]->quantval[k];
      destination->quant_tbl_ptrs[t]->quantval[k] = step == 0 ? 1 : step;
    }
    destination->quant_tbl_ptrs[t]->sent_table = FALSE;
  }
  for (int c = 0; c < source->num_components; ++c) {
    jpeg_component_info& to = destination->comp_info[c];
    const jpeg_component_info& from = source->comp_info[c];
    to.h_samp_factor = from.h_samp_factor;
    to.v_samp_factor = from.v_samp_factor;
    to.quant_tbl_no = from.quant_tbl_no;
  }
}

void encode_region(j_decompress_ptr source, j_compress_ptr destination, JSAMPARRAY rows,
                   const RecodeJob& job) {
  destination->image_width = job.width;
  destination->image_height = job.height;
  destination->input_components = source->output_components;
  destination->in_color_space = source->out_color_space;
  jpeg_set_defaults(destination);
  jpeg_set_colorspace(destination, source->jpeg_color_space);
  copy_tables(source, destination);
  destination->optimize_coding = TRUE;
  destination->write_JFIF_header = FALSE;  // a thumbnail's format is the EXIF block's
  destination->write_Adobe_marker = FALSE;
  jpeg_start_compress(destination, TRUE);
  JDIMENSION offset = job.x * static_cast<JDIMENSION>(source->output_components);
  while (destination->next_scanline < job.height) {
    JSAMPROW row = rows[job.y + destination->next_scanline] + offset;
    jpeg_write_scanlines(destination, &row, 1);
  }
  jpeg_finish_compress(destination);
}

void recode(ThumbnailCodecs* codecs, const RecodeJob& job) {
  j_decompress_ptr source = &codecs->source;
  jpeg_mem_src(source, job.bytes, static_cast<unsigned long>(job.size));
  jpeg_read_header(source, TRUE);
  refuse_large_thumbnail(source);
  JSAMPARRAY rows = decode_whole(source);
  if (job.width == 0 || job.height == 0 || job.width > source->output_width ||
      job.height > source->output_height || job.x > source->output_width - job.width ||
      job.y > source->output_height - job.height)
    ERREXIT(source, JERR_BAD_CROP_SPEC);
  encode_region(source, &codecs->destination, rows, job);
  jpeg_finish_decompress(source);
}

}  // namespace

bool recode_thumbnail_region(const JOCTET* bytes, std::size_t size, JDIMENSION x, JDIMENSION y,
                             JDIMENSION width, JDIMENSION height, std::size_t capacity,
                             std::vector<JOCTET>* result) {
  RecodeJob job{bytes, size, x, y, width, height};
  return run_thumbnail_job(result, capacity, [&](ThumbnailCodecs* codecs) { recode(codecs, job); });
}
