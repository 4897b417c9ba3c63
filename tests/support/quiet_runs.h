// -quiet's contract, for the end-to-end tests: a run with it beside the
// same run without it, each in a folder of its own.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/run_program.h"

// One run with -quiet: args start with a spelling of it, which the loud run leaves out.
struct QuietCase {
  std::string program;
  std::vector<std::string> args;
  int status;       // of both runs
  std::string err;  // the quiet run's whole error stream
  std::vector<std::string> outputs;
};

// Runs c in two folders that write_inputs fills: the loud run shows loud_line, the
// quiet one prints nothing but c.err, and both end alike and write the same bytes.
inline void expect_quiet_run(const QuietCase& c,
                             const std::function<void(const TempDir&)>& write_inputs,
                             const std::string& loud_line) {
  TempDir loud_dir, quiet_dir;
  write_inputs(loud_dir);
  write_inputs(quiet_dir);
  RunResult loud = run_in(loud_dir, c.program, {c.args.begin() + 1, c.args.end()});
  RunResult quiet = run_in(quiet_dir, c.program, c.args);
  std::string what = ::testing::PrintToString(c.args);
  EXPECT_EQ(loud.status, c.status) << what << "\n" << loud.err;
  EXPECT_NE(loud.err.find(loud_line), std::string::npos) << what << "\n" << loud.err;
  EXPECT_EQ(quiet.status, c.status) << what;
  EXPECT_EQ(quiet.err, c.err) << what;
  EXPECT_EQ(quiet.out, "") << what;
  for (const std::string& output : c.outputs) {
    ASSERT_TRUE(quiet_dir.exists(output)) << what << " " << output;
    EXPECT_EQ(quiet_dir.read(output), loud_dir.read(output)) << what << " " << output;
  }
}
