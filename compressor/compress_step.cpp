/*
 * Compresses one image to JPEG as a codec step, and describes to the front end the program built
 * on that step. The calls depend on each other: parse finds the input name and remembers where it
 * started, read_header opens the reader and settles the codec settings, and work moves the rows.
 * They share one compression object and the reader's record. The switches are parsed twice, since
 * some settings can only be installed once the image's colour space is known.
 */
#include "compressor/compress_step.h"

#include <cstdio>
#include <memory>
#include <string>

#include "codec/addon_messages.h"
#include "codec/icc_markers.h"
#include "codec/progress.h"
#include "compressor/compressor_switches.h"
#include "compressor/compressor_usage.h"
#include "compressor/image_source.h"
#include "compressor/input_format.h"
#include "compressor/trellis/trellis_compress.h"
#include "frontend/batch.h"
#include "frontend/codec_cycle.h"
#include "frontend/console.h"
#include "frontend/printable_text.h"

namespace compressor {

namespace {

// The library's rows from the reader, with the profile it found.
void compress_rows(j_compress_ptr cinfo, ImageSource* source, std::FILE* output) {
  // The profile markers must follow jpeg_start_compress and precede the first row. The loop ends
  // because jpeg_write_scanlines advances next_scanline by the rows it takes. The reader finishes
  // before jpeg_finish_compress, which frees the image pool its record lives in.
  jpeg_stdio_dest(cinfo, output);
  jpeg_start_compress(cinfo, TRUE);
  write_icc_markers(cinfo, source->icc_profile, source->icc_length);
  while (cinfo->next_scanline < cinfo->image_height) {
    JDIMENSION rows = (*source->get_rows)(cinfo, source);
    jpeg_write_scanlines(cinfo, source->row_buffer, rows);
  }
  (*source->finish)(cinfo, source);
  jpeg_finish_compress(cinfo);
}

class CompressStep : public CodecStep {
 public:
  CompressStep() {
    // Set before jpeg_create_compress, which already reports its errors through err and keeps that
    // pointer when it clears the rest of the structure.
    cinfo_.err = program_error_manager(&errors_);
    jpeg_create_compress(&cinfo_);
    install_addon_messages(&errors_);
    cinfo_.in_color_space = JCS_RGB;  // jpeg_set_defaults needs one; the reader sets the real one
    jpeg_set_defaults(&cinfo_);
  }

  int parse(int argc, char** argv, int last_done) override {
    int index = parse_compressor_switches(&cinfo_, &switches_, argc, argv, last_done, false);
    if (index >= argc) refuse_missing_input(kCompressorUsage, kFullUsage);
    // Kept so that read_header can walk the same switches again from the same starting point.
    position_ = {argc, argv, last_done};
    input_name_ = argv[index];
    return index;
  }

  const CommonSwitches& common() const override { return switches_.common; }

  OutputRule output_rule() const override {
    return {".jpg", /*suffix_in_folder=*/true, /*input_read_in_folder=*/true,
            /*empty_target_is_none=*/false, /*named_output=*/nullptr, /*replaces_input=*/false};
  }

  void read_header(std::FILE* input) override {
    print_file_line("%s ...", printable_name(input_name_).c_str());
    start_progress_display(common_of(&cinfo_), &monitor_, shared_run.quiet);
    source_ = select_image_source(&cinfo_, input, input_name_, switches_.force_targa, &replayed_);
    // Must be set before start, which reads the header and with it the image's size.
    source_->pixel_limit = shared_run.input_limits.pixel_limit;
    (*source_->start)(&cinfo_, source_);
    // Chooses the JPEG colour space from the input's, which start has just set. That undoes a
    // -grayscale from the first parse, so the second parse has to come after it to make the choice
    // again.
    jpeg_default_colorspace(&cinfo_);
    parse_compressor_switches(&cinfo_, &switches_, position_.argc, position_.argv, position_.last_done, true);
  }

  void work(std::FILE*, std::FILE* output) override {
    if (switches_.trellis)
      compress_with_trellis(&cinfo_, source_, output, switches_.dct_given);
    else
      compress_rows(&cinfo_, source_, output);
  }


  j_common_ptr codec() override { return common_of(&cinfo_); }
  long warnings() const override { return errors_.num_warnings; }

 private:
  jpeg_compress_struct cinfo_;
  jpeg_error_mgr errors_;
  // Not from the image pool: jpeg_finish_compress frees that pool while
  // cinfo.progress still points at the monitor.
  ProgressMonitor monitor_{};
  // Members are destroyed in reverse order, so cinfo_, errors_ and monitor_ must stay declared
  // above this one to outlive it.
  EndOfCycle end_of_cycle_{common_of(&cinfo_)};
  CompressorSwitches switches_;
  ParsePosition position_;
  std::string input_name_;
  // Null until read_header; it points into the image pool, so it is not to be used once work has
  // finished the compression.
  ImageSource* source_ = nullptr;
  ReplayedInput replayed_;  // the stream the reader reads, when it is not the input itself
};

std::unique_ptr<CodecStep> make_compress_step() { return std::make_unique<CompressStep>(); }

void show_usage_of(UsageTopics topics) { show_compressor_usage(topics); }

}  // namespace

const ProgramDefinition kCompressorProgram = {
    ProgramKind::Pressel,
    "pressel",
    show_usage_of,
    /*usage_without_arguments=*/true,
    /*reads_every_input=*/true,
    InputOpening::BeforeNaming,
    SameNameTest::TextOrFile,
    /*asks_before_overwrite=*/true,
    "\rJPEGing %s%s => %s\n",
    {
        /*unopenable_input=*/{Consequence::EndRun, "open", /*explains=*/true},
        /*same_name=*/{Consequence::SkipInput},
        /*later_input=*/{Consequence::SkipInput},
        /*uncreatable_output=*/{Consequence::SkipInput, "create", /*explains=*/true},
        /*unwritable_folder=*/{Consequence::EndRun, nullptr, false, '\n'},
        /*unwritten_output=*/{Consequence::EndRun, nullptr, false, '\n', false,
                              /*codec_message=*/true},
    },
    kImageExtensions,
    roles_of_arguments,
    make_compress_step,
};

}  // namespace compressor
