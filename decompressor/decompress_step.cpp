/*
 * Fits the decoder to the CodecStep interface and describes the program around it in
 * kDecompressorProgram. A DecompressStep holds one codec object and its state: parse reads the
 * switches, read_header attaches the input and creates the sink, and work decodes into the output.
 * The switches are parsed again once the header is read, so parse keeps the argument position for
 * read_header.
 */
#include "decompressor/decompress_step.h"

#include <cstdio>
#include <memory>

#include "codec/addon_messages.h"
#include "codec/input_limits.h"
#include "codec/progress.h"
#include "decompressor/decode_rows.h"
#include "decompressor/decompressor_switches.h"
#include "decompressor/decompressor_usage.h"
#include "decompressor/marker_listing.h"
#include "frontend/batch.h"
#include "frontend/codec_cycle.h"

namespace decompressor {

namespace {

class DecompressStep : public CodecStep {
 public:
  DecompressStep() {
    // The error manager has to be in place before the codec object is created, since creation
    // itself reports failures through it.
    cinfo_.err = program_error_manager(&errors_);
    jpeg_create_decompress(&cinfo_);
    install_addon_messages(&errors_);
    jpeg_set_marker_processor(&cinfo_, JPEG_COM, list_marker_text);
    jpeg_set_marker_processor(&cinfo_, JPEG_APP0 + 12, list_marker_text);
  }

  int parse(int argc, char** argv, int last_done) override {
    int index = parse_decompressor_switches(&cinfo_, &switches_, argc, argv, last_done, false);
    if (index >= argc) refuse_missing_input(kDecompressorUsage, kMissingNameTopic);
    position_ = {argc, argv, last_done};
    return index;
  }

  const CommonSwitches& common() const override { return switches_.common; }

  OutputRule output_rule() const override {
    return {output_extension(switches_.output_format), /*suffix_in_folder=*/true,
            /*input_read_in_folder=*/true, /*empty_target_is_none=*/true,
            /*named_output=*/nullptr, /*replaces_input=*/false};
  }

  void read_header(std::FILE* input) override {
    start_progress_display(common_of(&cinfo_), &monitor_, shared_run.quiet,
                           shared_run.input_limits.scan_limit);
    jpeg_stdio_src(&cinfo_, input);
    // Markers are kept only if asked for before jpeg_read_header passes them. APP2 is where ICC
    // profiles travel, and the 0xFFFF limit admits a segment of full length.
    if (switches_.output_format == OutputFormat::Png)
      jpeg_save_markers(&cinfo_, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(&cinfo_, TRUE);
    refuse_input_beyond_limits(&cinfo_, input, shared_run.input_limits);
    // jpeg_read_header sets the decompression parameters to their defaults, so the second parse
    // comes after it and before the sink is created.
    parse_decompressor_switches(&cinfo_, &switches_, position_.argc, position_.argv, position_.last_done, true);
    sink_ = create_output_sink(&cinfo_, switches_.output_format);
  }

  void work(std::FILE*, std::FILE* output) override {
    // The input is already bound to the codec by read_header; the sink needs its file before
    // decode_rows starts it.
    sink_->file = output;
    decode_rows(&cinfo_, sink_, &monitor_);
  }

  j_common_ptr codec() override { return common_of(&cinfo_); }
  long warnings() const override { return errors_.num_warnings; }

 private:
  jpeg_decompress_struct cinfo_;
  jpeg_error_mgr errors_;
  ProgressMonitor monitor_{};
  // Members are destroyed in reverse order, so from this position it goes while cinfo_, errors_
  // and monitor_ still exist. Keep it below them.
  EndOfCycle end_of_cycle_{common_of(&cinfo_)};
  DecompressorSwitches switches_;
  ParsePosition position_;
  ImageSink* sink_ = nullptr;
};

std::unique_ptr<CodecStep> make_decompress_step() { return std::make_unique<DecompressStep>(); }

void show_usage_of(UsageTopics topics) { show_decompressor_usage(topics); }

}  // namespace

// Trouble with one file's names or with opening its files skips that input; an output that could
// not be written ends the run.
const ProgramDefinition kDecompressorProgram = {
    ProgramKind::Spoolex,
    "spoolex",
    show_usage_of,
    /*usage_without_arguments=*/true,
    /*reads_every_input=*/true,
    InputOpening::BeforeNaming,
    SameNameTest::TextOrFile,
    /*asks_before_overwrite=*/true,
    "\rDecompressing %s%s => %s\n",
    {
        /*unopenable_input=*/{Consequence::SkipInput, "open", /*explains=*/true},
        /*same_name=*/{Consequence::SkipInput},
        /*later_input=*/{Consequence::SkipInput},
        /*uncreatable_output=*/{Consequence::SkipInput, "create"},
        /*unwritable_folder=*/{Consequence::SkipInput, nullptr, false, '\r'},
        /*unwritten_output=*/{Consequence::EndRun, nullptr, false, '\n', false,
                              /*codec_message=*/true},
    },
    kJpegExtensions,
    roles_of_arguments,
    make_decompress_step,
};

}  // namespace decompressor
