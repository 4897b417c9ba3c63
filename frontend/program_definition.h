// A program as data: what its batch cycle does around the codec (how inputs are
// read from the command line, the refusals and their messages, the announcement,
// the question) and the one codec step it supplies. The front end's batch cycle
// (batch.h) does the rest the same way for every program.
#pragma once

#include <cstdio>
#include <memory>
#include <vector>

#include "codec/jpeg.h"
#include "frontend/output_naming.h"
#include "frontend/switch_table.h"
#include "frontend/usage_text.h"

// What a refusal of an input does to the run, without -keepgoing.
enum class Consequence { EndRun, SkipInput };

// One refusal: its consequence, and how the program's own message reads.
struct Refusal {
  Consequence consequence;
  const char* verb = nullptr;  // "can't <verb> <path>" for a file that cannot be opened
  bool explains = false;       // the error's text (FileErrorMsg) follows that line
  char lead = '\n';            // what starts the unwritable folder's message
  bool pauses = false;         // the pause follows the message
  bool codec_message = false;  // the codec library's own message for it instead
};

// What each refusal of the cycle does in one program.
struct RefusalPolicy {
  Refusal unopenable_input;
  Refusal same_name;  // the output names the input
  Refusal later_input;  // the output names an input the run has yet to read
  Refusal uncreatable_output;
  Refusal unwritable_folder;
  Refusal unwritten_output;  // the last bytes, the close or the rename failed
};

// When the input is opened: before its output is named, so that the codec step can
// read what naming needs (the image's header), or once the output's name has passed
// its checks and been announced.
enum class InputOpening { BeforeNaming, AfterChecks };

// How an output's name is tested against its input's: as text with letters A-Z
// folded or as the same file, or as the same file only (with its own message).
enum class SameNameTest { TextOrFile, FileOnly };

// Where a parse stood: the command line and the input done before it, for the parse
// after the image's header, which reads the same switches again.
struct ParsePosition {
  int argc = 0;
  char** argv = nullptr;
  int last_done = 0;
};

// One program's codec objects for one input and its work on them; made afresh for
// each input, and destroying it destroys the objects.
class CodecStep {
 public:
  virtual ~CodecStep() = default;

  // The first parse: the index of the first input after last_done, every switch
  // before it applied. Ends the run through the usage on a command-line error or
  // when no input follows.
  virtual int parse(int argc, char** argv, int last_done) = 0;
  // What the parse chose for the front end, and how it names the output.
  virtual const CommonSwitches& common() const = 0;
  virtual OutputRule output_rule() const = 0;

  // For a program that opens its input before naming: reads from input what naming
  // needs. The others have nothing to read then.
  virtual void read_header(std::FILE* input) { (void)input; }
  // The codec's work from input to output, up to the last byte handed to output.
  virtual void work(std::FILE* input, std::FILE* output) = 0;
  // The codec object whose error manager reports about the input.
  virtual j_common_ptr codec() = 0;
  // Warnings about the input (the codec's, and damaged data of the program's own).
  virtual long warnings() const = 0;
};

// The files the JPEG readers take from a photo tree, and the compressor's.
inline constexpr const char* kJpegExtensions[] = {".jpg", ".jpeg", ".jpe", ".jfif", nullptr};
inline constexpr const char* kImageExtensions[] = {".bmp", ".dib", ".ppm", ".pgm", ".pnm",
                                                   ".png", ".tga", nullptr};

struct ProgramDefinition {
  ProgramKind kind;
  const char* fallback_name;  // the program's name when argv[0] gives none
  // Shows the usage of topics and ends the run with status 1.
  void (*show_usage)(UsageTopics topics);
  bool usage_without_arguments;  // fewer than two arguments: the whole usage
  bool reads_every_input;        // a batch: the names after an input are inputs too
  InputOpening opening;
  SameNameTest same_name_test;
  bool asks_before_overwrite;  // the question, while the overwrite policy is Ask
  const char* announcement;    // printf of input, name separator and output; nullptr: none
  RefusalPolicy refusals;
  // The extensions of the files a folder input stands for under -recurse (any case),
  // ending in nullptr.
  const char* const* tree_extensions;
  // What each argument is to every parse of the program's table (argument_roles).
  std::vector<ArgumentRole> (*argument_roles)(int argc, char** argv);
  std::unique_ptr<CodecStep> (*make_step)();
};
