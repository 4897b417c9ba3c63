// The codec step of the transformer builds: both codec objects of one file and the
// library call sequence that carries its coefficients through the engine.
#pragma once

#include <memory>

#include "frontend/program_definition.h"
#include "frontend/switch_handlers.h"
#include "transformer/transcode.h"
#include "transformer/transformer_switches.h"

namespace transformer {

class TransformStep : public CodecStep {
 public:
  explicit TransformStep(const Build& build);

  // Ends the run through the build's usage when no input follows, or (a build that
  // names its output) when the names are not one input and one output.
  int parse(int argc, char** argv, int last_done) override;
  const CommonSwitches& common() const override { return switches_.common; }
  OutputRule output_rule() const override;
  void work(std::FILE* input, std::FILE* output) override;
  j_common_ptr codec() override { return reinterpret_cast<j_common_ptr>(&codecs_.destination); }
  long warnings() const override { return codec_warnings(codecs_); }

 private:
  void require_input(int argc, char** argv, int file_index) const;
  void require_output_pair(int argc, char** argv, int file_index);
  void refuse_named_output_in_place() const;

  const Build& build_;
  CodecPair codecs_;
  CodecPairRelease release_;
  TransformerSwitches switches_;
  SecondParse second_parse_;
  const char* named_output_ = nullptr;
  ProgressMonitor monitor_{};
};

// What each argument of argv is to the parses of build B's table.
template <const Build& B>
std::vector<ArgumentRole> roles_in_build(int argc, char** argv) {
  return argument_roles(*B.table, argc, argv);
}

// The maker of a build's step, for its program definition.
template <const Build& B>
std::unique_ptr<CodecStep> make_transform_step() {
  return std::make_unique<TransformStep>(B);
}

}  // namespace transformer
