// Binary PPM (colour) or PGM (grayscale) output, one block write per row.
#include "decompressor/image_sink.h"
#include "codec/addon_messages.h"
#include "codec/checked_size.h"
#include "codec/pixel_rows.h"

namespace {

// One row at a time passes through here: a sample row reaches io_row either straight from the
// decoder or through a colour map lookup, and write_io_row sends it to the file.
struct PnmSink {
  ImageSink pub;  // first: the driver's pointer is also ours
  JSAMPLE* io_row;
  JSAMPROW io_row_pointer;  // the direct step's one-row buffer: the library decodes into io_row
  std::size_t io_row_bytes;
  JDIMENSION samples_per_row;
};

PnmSink* pnm_of(ImageSink* sink) { return reinterpret_cast<PnmSink*>(sink); }

// The colour space is checked here, before any byte is written, so an unsupported one raises the
// error with the file still empty. A 640 by 480 RGB image gets the text "P6", "640 480" and "255"
// on three lines, and the samples follow directly.
void start_pnm(j_decompress_ptr cinfo, ImageSink* sink) {
  const char* magic;
  switch (cinfo->out_color_space) {
    case JCS_GRAYSCALE:
      magic = "P5";
      break;
    case JCS_RGB:
      magic = "P6";
      break;
    default:
      raise_addon_error(common_of(cinfo), PpmOutputColorSpace);
  }
  std::fprintf(sink->file, "%s\n%ld %ld\n%d\n", magic, static_cast<long>(cinfo->output_width),
               static_cast<long>(cinfo->output_height), 255);
}

void write_io_row(ImageSink* sink) {
  PnmSink* pnm = pnm_of(sink);
  std::fwrite(pnm->io_row, 1, pnm->io_row_bytes, sink->file);
}

void put_direct_row(j_decompress_ptr, ImageSink* sink, JDIMENSION) { write_io_row(sink); }

// The library's indexes all lie in its map, which the lookup needs not check.
constexpr unsigned kEveryIndex = 256;

void put_mapped_colour_row(j_decompress_ptr cinfo, ImageSink* sink, JDIMENSION) {
  indexes_to_rgb(sink->row_buffer[0], cinfo->output_width, cinfo->colormap, kEveryIndex,
                 pnm_of(sink)->io_row);
  write_io_row(sink);
}

// A gray map has a single component, so colormap[0] alone turns each index into its one output
// byte.
void put_mapped_gray_row(j_decompress_ptr cinfo, ImageSink* sink, JDIMENSION) {
  indexes_to_gray(sink->row_buffer[0], cinfo->output_width, cinfo->colormap[0],
                  pnm_of(sink)->io_row);
  write_io_row(sink);
}

}  // namespace

ImageSink* create_pnm_sink(j_decompress_ptr cinfo) {
  j_common_ptr common = common_of(cinfo);
  PnmSink* pnm = static_cast<PnmSink*>(
      (*cinfo->mem->alloc_small)(common, JPOOL_IMAGE, sizeof(PnmSink)));
  pnm->pub.start = start_pnm;
  pnm->pub.finish = flush_sink_file;
  // start_pnm and write_io_row both write to this file, so the caller must set it before start.
  pnm->pub.file = nullptr;
  // Fills in output_width and the component counts, which every size below depends on.
  jpeg_calc_output_dimensions(cinfo);
  // Counts the samples of the file's row, not of the decoder's: a quantized RGB image 640 wide
  // decodes to 640 indexes but needs 1920 bytes in io_row.
  pnm->samples_per_row = static_cast<JDIMENSION>(
      checked_product(common, cinfo->output_width, cinfo->out_color_components,
                      JERR_WIDTH_OVERFLOW, JDIMENSION(-1)));
  pnm->io_row_bytes = pnm->samples_per_row * sizeof(JSAMPLE);
  pnm->io_row = static_cast<JSAMPLE*>(
      (*cinfo->mem->alloc_small)(common, JPOOL_IMAGE, pnm->io_row_bytes));
  pnm->pub.row_buffer_height = 1;
  if (cinfo->quantize_colors) {
    pnm->pub.row_buffer = (*cinfo->mem->alloc_sarray)(
        common, JPOOL_IMAGE, cinfo->output_width * cinfo->output_components, 1);
    pnm->pub.put_rows =
        cinfo->out_color_space == JCS_GRAYSCALE ? put_mapped_gray_row : put_mapped_colour_row;
  } else {
    // row_buffer is an array of row pointers, here an array of one kept inside the sink, so it
    // lives as long as the sink does.
    pnm->io_row_pointer = pnm->io_row;
    pnm->pub.row_buffer = &pnm->io_row_pointer;
    pnm->pub.put_rows = put_direct_row;
  }
  return &pnm->pub;
}
