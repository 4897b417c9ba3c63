// GIF87a output: one image with a global colour table. Every pixel goes out as a
// literal code of fixed width, and a clear code follows before a decoder's table
// would reach the next code width, so no LZW compressor is needed and any decoder
// reads the result.
#include <cstdint>

#include "decompressor/image_sink.h"
#include "codec/addon_messages.h"
#include "codec/byte_order.h"

namespace {

constexpr int kMaxColors = 256;
constexpr int kPacketBytes = 255;
constexpr JDIMENSION kMaxDimension = 0xFFFF;  // the descriptors hold 16-bit sizes

struct GifSink {
  ImageSink pub;  // first: the driver's pointer is also ours
  j_decompress_ptr decoder;
  int code_bits;
  int max_code;
  std::uint32_t bit_buffer;  // pending code bits, least significant first
  int bit_count;
  int clear_code;
  int end_code;
  int code_counter;  // counts pixel codes since the last clear code, from clear_code + 2
  int packet_length;
  JOCTET packet[kPacketBytes + 1];  // byte 0 takes the length when the packet is written
};

GifSink* gif_of(ImageSink* sink) { return reinterpret_cast<GifSink*>(sink); }

void put_byte(GifSink* gif, int value) { std::putc(value, gif->pub.file); }

// A 16-bit field of the descriptors, low byte first.
void put_word(GifSink* gif, unsigned value) {
  JOCTET bytes[2];
  put_le16(bytes, value);
  put_byte(gif, bytes[0]);
  put_byte(gif, bytes[1]);
}

void flush_packet(GifSink* gif) {
  if (gif->packet_length == 0) return;
  gif->packet[0] = static_cast<JOCTET>(gif->packet_length);
  std::size_t bytes = static_cast<std::size_t>(gif->packet_length) + 1;
  if (std::fwrite(gif->packet, 1, bytes, gif->pub.file) != bytes)
    ERREXIT(gif->decoder, JERR_FILE_WRITE);
  gif->packet_length = 0;
}

void append_packet_byte(GifSink* gif, JOCTET value) {
  gif->packet[++gif->packet_length] = value;
  if (gif->packet_length >= kPacketBytes) flush_packet(gif);
}

void put_code(GifSink* gif, int code) {
  gif->bit_buffer |= static_cast<std::uint32_t>(code) << gif->bit_count;
  gif->bit_count += gif->code_bits;
  while (gif->bit_count >= 8) {
    append_packet_byte(gif, static_cast<JOCTET>(gif->bit_buffer & 0xFF));
    gif->bit_buffer >>= 8;
    gif->bit_count -= 8;
  }
}

void put_pixel_code(GifSink* gif, int value) {
  put_code(gif, value);
  if (gif->code_counter < gif->max_code) {
    gif->code_counter++;
  } else {
    put_code(gif, gif->clear_code);
    gif->code_counter = gif->clear_code + 2;
  }
}

void begin_codes(GifSink* gif, int code_bits) {
  gif->code_bits = code_bits;
  gif->max_code = (1 << code_bits) - 1;
  gif->clear_code = 1 << (code_bits - 1);
  gif->end_code = gif->clear_code + 1;
  gif->code_counter = gif->clear_code + 2;
  gif->packet_length = 0;
  gif->bit_buffer = 0;
  gif->bit_count = 0;
  put_code(gif, gif->clear_code);
}

void end_codes(GifSink* gif) {
  put_code(gif, gif->end_code);
  if (gif->bit_count > 0) append_packet_byte(gif, static_cast<JOCTET>(gif->bit_buffer & 0xFF));
  flush_packet(gif);
}

// Entry i of the global table: the map's colour (or gray value), the gray ramp when
// there is no map, black beyond the colours.
void put_table_entry(GifSink* gif, int i, int colours, JSAMPARRAY colormap) {
  j_decompress_ptr cinfo = gif->decoder;
  const int shift = cinfo->data_precision - 8;
  if (i >= colours) {
    for (int c = 0; c < 3; ++c) put_byte(gif, 0);
  } else if (colormap != nullptr) {
    bool colour = cinfo->out_color_space == JCS_RGB;
    for (int c = 0; c < 3; ++c) put_byte(gif, GETJSAMPLE(colormap[colour ? c : 0][i]) >> shift);
  } else {
    int gray = (i * 255 + (colours - 1) / 2) / (colours - 1);
    for (int c = 0; c < 3; ++c) put_byte(gif, gray);
  }
}

void write_gif_header(GifSink* gif, int colours, JSAMPARRAY colormap) {
  j_decompress_ptr cinfo = gif->decoder;
  if (colours > kMaxColors) raise_addon_error(common_of(cinfo), TooManyColormapEntries, colours);
  int pixel_bits = 1;
  while (colours > (1 << pixel_bits)) pixel_bits++;
  const int table_entries = 1 << pixel_bits;
  const int initial_code_size = pixel_bits == 1 ? 2 : pixel_bits;

  for (const char* c = "GIF87a"; *c != '\0'; ++c) put_byte(gif, *c);
  put_word(gif, cinfo->output_width);
  put_word(gif, cinfo->output_height);
  put_byte(gif, 0x80 + (pixel_bits - 1) * 16 + (pixel_bits - 1));
  put_byte(gif, 0);  // background colour index
  put_byte(gif, 0);  // no pixel aspect ratio
  for (int i = 0; i < table_entries; ++i) put_table_entry(gif, i, colours, colormap);

  put_byte(gif, ',');
  put_word(gif, 0);
  put_word(gif, 0);
  put_word(gif, cinfo->output_width);
  put_word(gif, cinfo->output_height);
  put_byte(gif, 0);  // no local table, not interlaced
  put_byte(gif, initial_code_size);
  begin_codes(gif, initial_code_size + 1);
}

void start_gif(j_decompress_ptr cinfo, ImageSink* sink) {
  if (cinfo->quantize_colors) {
    write_gif_header(gif_of(sink), cinfo->actual_number_of_colors, cinfo->colormap);
  } else {
    write_gif_header(gif_of(sink), kMaxColors, nullptr);
  }
}

void put_gif_row(j_decompress_ptr cinfo, ImageSink* sink, JDIMENSION) {
  GifSink* gif = gif_of(sink);
  const JSAMPLE* pixels = sink->row_buffer[0];
  for (JDIMENSION x = 0; x < cinfo->output_width; ++x) put_pixel_code(gif, GETJSAMPLE(pixels[x]));
}

void finish_gif(j_decompress_ptr cinfo, ImageSink* sink) {
  GifSink* gif = gif_of(sink);
  end_codes(gif);
  put_byte(gif, 0);    // block terminator
  put_byte(gif, ';');  // trailer
  flush_sink_file(cinfo, sink);
}

}  // namespace

ImageSink* create_gif_sink(j_decompress_ptr cinfo) {
  j_common_ptr common = common_of(cinfo);
  auto* gif = static_cast<GifSink*>((*cinfo->mem->alloc_small)(common, JPOOL_IMAGE, sizeof(GifSink)));
  *gif = GifSink{};
  gif->decoder = cinfo;
  gif->pub.start = start_gif;
  gif->pub.put_rows = put_gif_row;
  gif->pub.finish = finish_gif;
  if (cinfo->out_color_space != JCS_GRAYSCALE && cinfo->out_color_space != JCS_RGB)
    raise_addon_error(common, GifOutputColorSpace);
  // GIF holds at most 256 colours of 8 bits: colour, or deeper samples, must be quantized.
  if (cinfo->out_color_space != JCS_GRAYSCALE || cinfo->data_precision > 8) {
    cinfo->quantize_colors = TRUE;
    if (cinfo->desired_number_of_colors > kMaxColors) cinfo->desired_number_of_colors = kMaxColors;
  }
  jpeg_calc_output_dimensions(cinfo);
  if (cinfo->output_components != 1) raise_addon_error(common, GifWriterConfused);
  if (cinfo->output_width > kMaxDimension || cinfo->output_height > kMaxDimension)
    ERREXIT1(cinfo, JERR_IMAGE_TOO_BIG, kMaxDimension);
  gif->pub.row_buffer = (*cinfo->mem->alloc_sarray)(common, JPOOL_IMAGE, cinfo->output_width, 1);
  gif->pub.row_buffer_height = 1;
  return &gif->pub;
}
