// The codec objects of one file and the library call sequence that carries the
// file's coefficients through the transform engine, shared by every build.
#pragma once

#include <cstdio>
#include <string>

#include "codec/jpeg.h"
#include "codec/progress.h"
#include "frontend/program_definition.h"
#include "transformer/metadata/marker_copy.h"
#include "transformer/engine/transform.h"
#include "transformer/transformer_switches.h"

namespace transformer {

// The source and destination of one file, each with the programs' error manager
// (program_error_manager: a fatal error ends the run, or under -keepgoing the file).
struct CodecPair {
  jpeg_decompress_struct source;
  jpeg_error_mgr source_errors;
  jpeg_compress_struct destination;
  jpeg_error_mgr destination_errors;
  long exif_warnings;  // damaged EXIF blocks the file's markers held
  ProgressMonitor source_watch;  // the scan limit on the source, which draws no percent
};

void create_codecs(CodecPair* codecs);

// Destroys both objects of a pair when its file's cycle leaves, whichever way (after
// finish_codecs there is nothing left to destroy), then wipes the percent line where
// the build draws it.
class CodecPairRelease {
 public:
  CodecPairRelease(CodecPair* codecs, bool wipes_percent)
      : codecs_(codecs), wipes_percent_(wipes_percent) {}
  ~CodecPairRelease();
  CodecPairRelease(const CodecPairRelease&) = delete;
  CodecPairRelease& operator=(const CodecPairRelease&) = delete;

 private:
  CodecPair* codecs_;
  bool wipes_percent_;
};

// After the first parse: the source traces as much as the switches asked and keeps
// the same memory limit.
void share_settings_with_source(CodecPair* codecs);

// What the first parse decided for one file, kept apart from the parse record,
// which the second parse fills again. transcode_file completes the request and the
// edits once the file's header is read: the upright kind, the crop's place.
struct TransformJob {
  MarkerCopyMode copy_mode;
  TransformRequest request;
  bool autorotate;
  CropSwitch crop;
  MarkerEdits edits;
  bool smallest;            // -smallest chooses the coding
  bool keeps_input_coding;  // the input's progression and restart interval (-autorotate)
  bool coding_given;        // -progressive or -scans
};

// -autorotate and -inplace copy every marker unless a -copy switch chose otherwise.
TransformJob job_from_switches(const TransformerSwitches& switches);

// The second switch pass, run after the destination has its defaults: the build's
// table over the command line where the first parse stood.
struct SecondParse {
  const Build* build;
  ParsePosition position;
};

// Reads input, transforms it and writes output, up to jpeg_finish_compress. Shows
// progress on the destination when monitor is given. An input beyond the limits of
// refuse_input_beyond_limits ends the run before any image memory is requested; a
// crop that starts outside the file's frame ends it as a bad switch value does,
// before anything is written (under -keepgoing both end only the file). The second
// parse fills a record of its own: job holds what the first one chose.
void transcode_file(CodecPair* codecs, std::FILE* input, std::FILE* output, TransformJob* job,
                    const SecondParse& second_parse, ProgressMonitor* monitor);

// After transcode_file: destroys the destination, finishes and destroys the source.
void finish_codecs(CodecPair* codecs);

// Warnings about this file: those both error managers counted, and its damaged
// EXIF blocks.
long codec_warnings(const CodecPair& codecs);

}  // namespace transformer
