// Reader for Windows and OS/2 bitmaps: colour-mapped 1-, 4- and 8-bit pixels (plain
// or run-length encoded), 16- and 32-bit bit fields, 24- and 32-bit colour. Bottom-up
// and run-length files are loaded whole into a virtual array before the first row
// goes out; uncompressed files with a negative height are stored top row first and
// are read row by row.
#include "compressor/readers/bmp_source.h"
#include "codec/checked_size.h"
#include "codec/progress.h"

namespace bmp_reader {
namespace {

// The library allocates no row longer than this (its MAX_ALLOC_CHUNK); refusing
// longer ones here also keeps its rounding of row lengths from wrapping.
constexpr std::size_t kMaxRowSamples = 1000000000;

// Pixel bytes and padding to a multiple of 4; run-length files are stored decoded,
// one index a byte.
JDIMENSION stored_row_bytes_of(Source* source, const Layout& layout) {
  j_common_ptr cinfo = common_of(source);
  if (source->run_length) return layout.width;
  std::size_t bits = checked_product(cinfo, layout.width, layout.pixel_bits, JERR_WIDTH_OVERFLOW,
                                     kMaxRowSamples * 8);
  std::size_t bytes = checked_sum(cinfo, (bits + 7) / 8, 3, JERR_WIDTH_OVERFLOW, kMaxRowSamples);
  return static_cast<JDIMENSION>(bytes & ~std::size_t{3});
}

// Points at the stored row that goes out next: the last stored row first, unless the
// rows are stored top row first.
const JSAMPLE* next_stored_row(Source* source) {
  JDIMENSION delivered = source->rows_delivered++;
  JDIMENSION row = source->top_down ? delivered : source->owner->image_height - 1 - delivered;
  return (*source->owner->mem->access_virt_sarray)(common_of(source), source->image_store, row, 1,
                                                   FALSE)[0];
}

JDIMENSION get_stored_row(j_compress_ptr, ImageSource* pub) {
  Source* source = bmp_of(pub);
  (*source->convert_row)(source, next_stored_row(source), pub->row_buffer[0]);
  return 1;
}

void load_stored_rows(Source* source) {
  j_common_ptr common = common_of(source);
  const JDIMENSION height = source->owner->image_height;
  for (JDIMENSION row = 0; row < height; ++row) {
    report_extra_pass_row(common, row, height);
    JSAMPARRAY stored =
        (*source->owner->mem->access_virt_sarray)(common, source->image_store, row, 1, TRUE);
    read_bmp_bytes(source, stored[0], source->stored_row_bytes);
  }
}

// The first get_rows call of a bottom-up or run-length file: loads every stored row
// as one extra progress pass, then hands over to delivering them.
JDIMENSION preload_bmp_rows(j_compress_ptr cinfo, ImageSource* pub) {
  Source* source = bmp_of(pub);
  if (source->run_length) {
    decode_run_length_rows(source);
  } else {
    load_stored_rows(source);
  }
  finish_extra_pass(common_of(source));
  source->rows_delivered = 0;
  pub->get_rows = get_stored_row;
  return (*pub->get_rows)(cinfo, pub);
}

// Rows of an uncompressed top-down file go out as they are read.
JDIMENSION read_top_down_bmp_row(j_compress_ptr, ImageSource* pub) {
  Source* source = bmp_of(pub);
  read_bmp_bytes(source, source->file_row[0], source->stored_row_bytes);
  (*source->convert_row)(source, source->file_row[0], pub->row_buffer[0]);
  return 1;
}

// Sets up the row steps for the layout's stored rows.
void plan_rows(Source* source, const Layout& layout) {
  j_common_ptr cinfo = common_of(source);
  jpeg_memory_mgr* mem = source->owner->mem;
  source->pixel_bits = layout.pixel_bits;
  source->run_length = is_run_length(layout.encoding);
  source->top_down = layout.top_down;
  source->stored_row_bytes = stored_row_bytes_of(source, layout);
  if (layout.top_down && !source->run_length) {
    source->file_row = (*mem->alloc_sarray)(cinfo, JPOOL_IMAGE, source->stored_row_bytes, 1);
    source->pub.get_rows = read_top_down_bmp_row;
  } else {
    source->image_store = (*mem->request_virt_sarray)(cinfo, JPOOL_IMAGE, FALSE,
                                                      source->stored_row_bytes, layout.height, 1);
    source->pub.get_rows = preload_bmp_rows;
    announce_extra_pass(cinfo);
  }
  std::size_t row_samples =
      checked_product(cinfo, layout.width, 3, JERR_WIDTH_OVERFLOW, kMaxRowSamples);
  source->pub.row_buffer =
      (*mem->alloc_sarray)(cinfo, JPOOL_IMAGE, static_cast<JDIMENSION>(row_samples), 1);
  source->pub.row_buffer_height = 1;
}

void read_bmp_header(j_compress_ptr cinfo, ImageSource* pub) {
  Source* source = bmp_of(pub);
  Layout layout = read_bmp_headers(source);
  plan_rows(source, layout);
  cinfo->in_color_space = JCS_RGB;
  cinfo->input_components = 3;
  cinfo->data_precision = 8;
  cinfo->image_width = layout.width;
  cinfo->image_height = layout.height;
  choose_row_converter(source, layout);
}

void finish_bmp(j_compress_ptr, ImageSource*) {}

}  // namespace
}  // namespace bmp_reader

ImageSource* open_bmp_source(j_compress_ptr cinfo) {
  using bmp_reader::Source;
  auto* source = static_cast<Source*>(
      (*cinfo->mem->alloc_small)(common_of(cinfo), JPOOL_IMAGE, sizeof(Source)));
  *source = Source{};  // no colour profile unless the headers hold one
  source->owner = cinfo;
  source->pub.start = bmp_reader::read_bmp_header;
  source->pub.finish = bmp_reader::finish_bmp;
  return &source->pub;
}
