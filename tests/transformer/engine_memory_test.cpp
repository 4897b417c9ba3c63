// Images larger than the memory limit: the library keeps the arrays in temporary
// files and the engine reaches them in strips, so the file written is the same and
// the process grows by little more than the limit.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/support/jpeg_fixtures.h"
#include "tests/transformer/engine_harness.h"

#if defined(__SANITIZE_ADDRESS__)
#define ENGINE_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ENGINE_TEST_SANITIZED 1
#endif
#endif

namespace engine_test {
namespace {

// A field of /proc/self/status in kilobytes, or -1.
long status_kilobytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.compare(0, field.size(), field) == 0) return std::stol(line.substr(field.size()));
  return -1;
}

bool reset_peak_memory() {
  std::ofstream clear_refs("/proc/self/clear_refs");
  clear_refs << "5";
  return static_cast<bool>(clear_refs.flush());
}

TEST(EngineMemory, LimitFarBelowTheCoefficientsWritesTheSameFile) {
  // 2048x1536 4:2:0 holds 9.4 MB of coefficients, and a quarter turn needs a second copy.
  FixtureImage fixture;
  fixture.width = 2048;
  fixture.height = 1536;
  fixture.quality = 30;  // a small output, so that its buffers hardly count
  std::string jpeg = make_jpeg(fixture);
  constexpr long kLimit = 2'000'000;

  // Limited first: memory freed by an earlier run could be reused unseen.
  bool measured = reset_peak_memory();
  long before = status_kilobytes("VmRSS:");
  std::string limited = transform(jpeg, request_for(TransformKind::Rotate90), kLimit);
  long growth = (status_kilobytes("VmHWM:") - before) * 1024;
  std::string unlimited = transform(jpeg, request_for(TransformKind::Rotate90));

  EXPECT_TRUE(limited == unlimited) << "sizes " << limited.size() << " and " << unlimited.size();
  // The sanitizers' own bookkeeping swamps the figure.
#ifndef ENGINE_TEST_SANITIZED
  // Slack for the output (0.6 MB), held twice at the end, and the file buffers. Without
  // a limit the growth is over 20 MB.
  constexpr long kSlack = 3'000'000;
  if (measured && before > 0) {
    EXPECT_LT(growth, kLimit + kSlack);
  }
#else
  (void)measured;
  (void)growth;
#endif
}

// A block reached through a strip that is no longer in memory would show only here.
TEST(EngineMemory, EveryKindWritesTheSameFileBeyondTheLimit) {
  // 0.2 MB of blocks, and as much again in the workspace.
  std::string jpeg = encode(random_image(300, 200, kSamplings[2], 5));
  constexpr long kLimit = 60'000;
  for (TransformKind kind : kKinds) {
    for (bool trim : {false, true}) {
      SCOPED_TRACE(testing::Message() << name_of(kind) << (trim ? " trim" : ""));
      EXPECT_TRUE(transform(jpeg, request_for(kind, trim), kLimit) ==
                  transform(jpeg, request_for(kind, trim)));
    }
  }
}

}  // namespace
}  // namespace engine_test
