// What the console shows of hostile names and of library messages: a name's control
// characters escaped, so that it cannot send the terminal escape sequences, and a
// warning met while the percent is on the line on a line of its own.
#include "tests/safety/safety_support.h"

namespace safety {
namespace {

// Clears the screen and sets the window title, were it printed as it is.
const std::string kHostileName = "a\x1b[2J\x1b]0;owned\x07.jpg";
const std::string kShownName = "a\\033[2J\\033]0;owned\\007.jpg";

TEST(Console, ControlCharactersOfANameAreShownEscaped) {
  struct Case {
    std::string program;
    std::vector<std::string> args;
    std::string answers;
    std::vector<std::string> lines;  // on standard error, in this order
  };
  const Case cases[] = {
      {PROGRAM_ORVEX,
       {kHostileName},
       "n",
       {"\rTransforming " + kShownName + "  => a\\033[2J\\033]0;owned\\007_opt.jpg\n",
        "\rOutput File: a\\033[2J\\033]0;owned\\007_opt.jpg  already exists"}},
      {PROGRAM_SPOOLEX,
       {"-outfile", kHostileName, kHostileName},
       "",
       {"\rSAME INPUT AND OUTPUT FILE NAMES.\n", " In= " + kShownName + "\nOut= " + kShownName}},
      {PROGRAM_PRESSEL,
       {"missing" + kHostileName},
       "",
       {": can't open missing" + kShownName + "\n"}},
      {PROGRAM_ORVEX, {"-\x1b[2J", "a.jpg"}, "", {": UNKNOWN KEYWORD \\033[2J\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program + " " + c.args[0]);
    TempDir dir;
    dir.write(kHostileName, good_jpeg());
    dir.write("a\x1b[2J\x1b]0;owned\x07_opt.jpg", kOld);
    RunResult r = run_in(dir, c.program, c.args, RunOptions().keys(c.answers));
    EXPECT_FALSE(contains(r.err, "\x1b")) << r.err;
    EXPECT_FALSE(contains(r.err, "\x07")) << r.err;
    hostile::expect_messages_in_order(r.err, c.lines);
  }
}

// The percent is on the line when the library meets the end of a file cut short.
TEST(Console, ALibraryWarningStartsOnALineOfItsOwn) {
  FixtureImage image;
  image.width = 512;
  image.height = 384;
  const std::string whole = make_jpeg(image);
  TempDir dir;
  dir.write("in.jpg", whole.substr(0, whole.size() / 2));
  for (const std::string& program : {std::string(PROGRAM_SPOOLEX), std::string(PROGRAM_ORVEX)}) {
    SCOPED_TRACE(program);
    RunResult r = run_in(dir, program, {"-outfile", "out.x", "in.jpg"}, RunOptions().keys("y"));
    EXPECT_EQ(r.status, 2) << r.err;
    std::size_t warning = r.err.find("Premature end of JPEG file\n");
    ASSERT_NE(warning, std::string::npos) << r.err;
    ASSERT_GT(warning, 0u);
    EXPECT_TRUE(r.err[warning - 1] == '\r' || r.err[warning - 1] == '\n')
        << "after " << r.err.substr(warning > 20 ? warning - 20 : 0, 20);
  }
}

}  // namespace
}  // namespace safety
