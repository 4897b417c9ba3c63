// The compressor's batch driver end to end: naming, targets, the prompt and every
// failure with its message and status.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/compressor/compressor_test_support.h"

namespace compressor_test {
namespace {

// The last switch line of the full usage plus the pause prompt. Tests that end in the full usage
// check the head of the message separately and its end with this, leaving the lines between
// unchecked.
const std::string kFullUsageTail =
    "  -SCans file    Create multi-scan JPEG per script file\n" + kPause;

// One run of the driver in a folder of its own. The inputs hold the same colour PPM whatever their
// extension, and an input in a subfolder needs that subfolder listed in folders.
struct NamingCase {
  std::vector<std::string> inputs;  // files made before the run (folders created too)
  std::vector<std::string> folders;
  std::vector<std::string> args;
  std::vector<std::string> written;      // outputs that must exist afterwards
  std::vector<std::string> not_written;  // names that must not
};

// A target that names a file serves only the next input: with -outfile x.jpg a.ppm b.ppm the
// second file falls back to b.jpg. A target ending in a slash stays in force for later inputs and
// replaces their own folder, so sub/a.ppm goes to out/a.jpg. The extension is cut at the last dot
// of the file name only, which is why pic.dir/photo must not become pic.jpg, ./scan must not
// become .jpg, and a.b.ppm keeps its first dot.
const NamingCase kNamingCases[] = {
    {{"a.ppm", "b.pgm"}, {}, {"a.ppm", "b.pgm"}, {"a.jpg", "b.jpg"}, {}},
    {{"a.ppm", "b.ppm"},
     {},
     {"-outfile", "x.jpg", "a.ppm", "b.ppm"},
     {"x.jpg", "b.jpg"},
     {"a.jpg"}},
    {{"a.ppm", "b.ppm"},
     {},
     {"a.ppm", "-outfile", "x.jpg", "b.ppm"},
     {"a.jpg", "x.jpg"},
     {"b.jpg"}},
    {{"a.ppm", "b.ppm"},
     {"out"},
     {"-o", "out/", "a.ppm", "b.ppm"},
     {"out/a.jpg", "out/b.jpg"},
     {"a.jpg", "b.jpg"}},
    {{"sub/a.ppm"},
     {"sub", "out"},
     {"-outfile", "out/", "sub/a.ppm"},
     {"out/a.jpg"},
     {"sub/a.jpg"}},
    {{"photo"}, {}, {"photo"}, {"photo.jpg"}, {}},
    {{"pic.dir/photo"}, {"pic.dir"}, {"pic.dir/photo"}, {"pic.dir/photo.jpg"}, {"pic.jpg"}},
    {{"scan"}, {}, {"./scan"}, {"scan.jpg"}, {".jpg"}},
    {{"a.b.ppm"}, {}, {"a.b.ppm"}, {"a.b.jpg"}, {}},
    {{"a.ppm"}, {}, {"-outfile", "x.bmp", "a.ppm"}, {"x.bmp"}, {"a.jpg"}},
    // A later file target ends the folder's reign for the inputs after it.
    {{"a.ppm", "b.ppm", "c.ppm"},
     {"out"},
     {"-o", "out/", "a.ppm", "-o", "x.jpg", "b.ppm", "c.ppm"},
     {"out/a.jpg", "x.jpg", "c.jpg"},
     {"out/c.jpg", "b.jpg"}},
};

TEST(PresselDriver, OutputNamesAndTargets) {
  for (const NamingCase& c : kNamingCases) {
    TempDir dir;
    // Folders come before the inputs, since an input such as sub/a.ppm is written into one of
    // them.
    for (const std::string& folder : c.folders) ::mkdir(dir.file(folder).c_str(), 0755);
    for (const std::string& input : c.inputs) dir.write(input, color_ppm());
    RunResult r = run_in(dir, kPressel, c.args);
    SCOPED_TRACE(::testing::PrintToString(c.args));
    EXPECT_EQ(r.status, 0) << r.err;
    for (const std::string& name : c.written) {
      EXPECT_TRUE(dir.exists(name)) << name;
      // EXPECT_TRUE does not stop the test, so this guard keeps the layout reader away from a file
      // that is not there.
      if (dir.exists(name)) {
        // Finding the image's width of 32 in the markers shows that a real JPEG was written, not
        // just a file of that name.
        EXPECT_EQ(read_layout(dir.read(name)).width, 32) << name;
      }
    }
    for (const std::string& name : c.not_written) EXPECT_FALSE(dir.exists(name)) << name;
  }
}

TEST(PresselDriver, AnnouncesEachFileAndItsOutput) {
  TempDir dir;
  dir.write("a.ppm", color_ppm());
  RunResult r = run_in(dir, kPressel, {"a.ppm"});
  // rfind with position 0 can match only at the start, so this is a prefix test; whatever the run
  // prints after the announcement is left open.
  EXPECT_EQ(r.err.rfind("a.ppm ...\rJPEGing a.ppm  => a.jpg\n", 0), 0u) << r.err;
  // After a path longer than 25 characters the separator is a new line.
  const std::string long_name = "a_rather_long_input_name.ppm";
  // The name has 28 characters, just over the limit, so the second run takes the long form of the
  // announcement.
  dir.write(long_name, color_ppm());
  r = run_in(dir, kPressel, {long_name});
  EXPECT_NE(r.err.find("\rJPEGing " + long_name + "\n     => a_rather_long_input_name.jpg\n"),
            std::string::npos)
      << r.err;
}

// The value 80 belongs to -quality and must not be taken for an input, so the search for a file
// name comes up empty and the run ends with status 1.
TEST(PresselDriver, NoInputNameAfterTheSwitches) {
  TempDir dir;
  RunResult r = run_in(dir, kPressel, {"-quality", "80"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind(kPressel + ": missing input file name\nUSAGE: " + kPressel, 0), 0u)
      << r.err;
  EXPECT_TRUE(ends_with(r.err, kFullUsageTail));
}

TEST(PresselDriver, SwitchesAfterTheLastInputEndTheRunAfterItsFiles) {
  TempDir dir;
  dir.write("a.ppm", color_ppm());
  // The trailing switches have no input to apply to. The driver finds that out only after a.ppm is
  // done, so the run fails with status 1 but the finished a.jpg stays.
  RunResult r = run_in(dir, kPressel, {"a.ppm", "-quality", "50"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(kPressel + ": missing input file name\n"), std::string::npos);
  EXPECT_TRUE(ends_with(r.err, kFullUsageTail));
  ASSERT_TRUE(dir.exists("a.jpg"));
  // The standard table starts with 16, which quality 75 halves to 8. A value of 16 would mean that
  // the trailing -quality 50 had reached back to the earlier file.
  EXPECT_EQ(read_layout(dir.read("a.jpg")).quant_tables.at(0).zigzag[0], 8u)
      << "quality 75 expected";
}

TEST(PresselDriver, AnInputThatCannotBeOpenedEndsTheBatch) {
  TempDir dir;
  dir.write("b.ppm", color_ppm());
  RunResult r = run_in(dir, kPressel, {"missing.ppm", "b.ppm"});
  EXPECT_EQ(r.status, 1);
  // The comparison is exact: a file that cannot be opened gets no "..." announcement, and b.ppm is
  // not mentioned at all.
  EXPECT_EQ(r.err, kPressel + ": can't open missing.ppm\n   Path or File Not Found\n");
  EXPECT_FALSE(dir.exists("b.jpg"));
}

TEST(PresselDriver, AnOutputFolderThatCannotBeWrittenEndsTheBatch) {
  TempDir dir;
  dir.write("a.ppm", color_ppm());
  dir.write("file", "x");
  // The same input is given twice so that a batch that went on would announce it again and break
  // the exact comparison below. Err=2 is ENOENT, as the folder none does not exist.
  RunResult r = run_in(dir, kPressel, {"-outfile", "none/", "a.ppm", "a.ppm"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(
      r.err,
      "a.ppm ...\nCannot access output folder. Err=2\nOut= none/\n   Path or File Not Found\n");
  // A path through a file has an errno outside the text table.
  r = run_in(dir, kPressel, {"-outfile", "file/", "a.ppm"});
  EXPECT_EQ(r.status, 1);
  // Err=20 is ENOTDIR, because file is a regular file. With no text for that number the last line
  // holds only blanks.
  EXPECT_EQ(r.err, "a.ppm ...\nCannot access output folder. Err=20\nOut= file/\n    \n");
  // Neither run may leave an output or any helper file behind.
  EXPECT_EQ(dir.list(), (std::vector<std::string>{"a.ppm", "file"}));
}

TEST(PresselDriver, ReadOnlyOutputFolder) {
  // Root can write into a folder of mode 0555, so the failure expected here would not happen.
  if (::geteuid() == 0) GTEST_SKIP() << "permission bits do not stop root";
  TempDir dir;
  dir.write("a.ppm", color_ppm());
  ::mkdir(dir.file("ro").c_str(), 0555);
  RunResult r = run_in(dir, kPressel, {"-outfile", "ro/", "a.ppm"});
  EXPECT_EQ(r.status, 1);
  // Err=13 is EACCES. The text shown for it speaks of a lock, though here the cause is the
  // folder's mode.
  EXPECT_EQ(r.err,
            "a.ppm ...\nCannot access output folder. Err=13\nOut= ro/\n   File currently LOCKED by "
            "another task\n");
}

const std::string kSameNames =
    "\rSAME INPUT AND OUTPUT FILE NAMES.\nFile or folder names or extension need to be different\n";

TEST(PresselDriver, SameInputAndOutputSkipsTheFileAndGoesOn) {
  const std::string image = color_ppm();
  // The same file spelled four ways: as given, in other letter case, with a leading ./ and through
  // a subfolder and back. A.PPM is refused even where the file system tells the two names apart,
  // so the names are compared without regard to case.
  const std::vector<std::string> targets[] = {{"-outfile", "a.ppm"},
                                              {"-outfile", "A.PPM"},
                                              {"-outfile", "./a.ppm"},
                                              {"-outfile", "sub/../a.ppm"}};
  for (const std::vector<std::string>& target : targets) {
    TempDir dir;
    ::mkdir(dir.file("sub").c_str(), 0755);
    dir.write("a.ppm", image);
    dir.write("b.ppm", image);
    // The target is used up by a.ppm although that file is skipped, so b.ppm gets its default name
    // b.jpg.
    RunResult r = run_in(dir, kPressel, {target[0], target[1], "a.ppm", "b.ppm"});
    SCOPED_TRACE(target[1]);
    // Status 2 means that a file was skipped and the batch went on; faults that end the batch give
    // 1.
    EXPECT_EQ(r.status, 2) << r.err;
    // The message repeats the target as it was typed, not a cleaned-up path.
    EXPECT_EQ(r.err.rfind("a.ppm ..." + kSameNames + " In= a.ppm\nOut= " + target[1] + "\n", 0), 0u)
        << r.err;
    // Opening the output for writing would have emptied the input, so its bytes must be unchanged.
    EXPECT_EQ(dir.read("a.ppm"), image);
    EXPECT_TRUE(dir.exists("b.jpg"));
  }
}

// Here the two names differ as text but lead to one file, through a symbolic link, a hard link or
// another path to the same folder. Comparing names alone would miss the links, and writing the
// output would destroy the input.
TEST(PresselDriver, OutputThatIsTheInputUnderAnotherNameIsRefused) {
  const std::string image = color_ppm();
  TempDir dir;
  ::mkdir(dir.file("sub").c_str(), 0755);
  dir.write("a.ppm", image);
  dir.write("sub/x.jpg", image);  // PPM data under a JPEG name
  // A relative link target is resolved from the link's own folder, so a.jpg leads to the a.ppm
  // beside it.
  ASSERT_EQ(::symlink("a.ppm", dir.file("a.jpg").c_str()), 0);
  ASSERT_EQ(::link(dir.file("a.ppm").c_str(), dir.file("hard.jpg").c_str()), 0);
  ASSERT_EQ(::link(dir.file("a.ppm").c_str(), dir.file("hard.ppm").c_str()), 0);
  // The keys would answer "overwrite all" if a prompt came up. The outputs do exist already, so a
  // driver that asked before comparing the files would go on to overwrite its own input.
  RunResult r = run_in(dir, kPressel, {"a.ppm", "hard.ppm", "-outfile", "./sub/", "sub/x.jpg"},
                       RunOptions().keys("aaa"));
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_NE(r.err.find(kSameNames + " In= a.ppm\nOut= a.jpg\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(kSameNames + " In= hard.ppm\nOut= hard.jpg\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(kSameNames + " In= sub/x.jpg\nOut= ./sub/x.jpg\n"), std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("Output File:"), std::string::npos) << "no prompt for the input itself";
  // Reading a.ppm covers the hard links as well, since they share its contents.
  EXPECT_EQ(dir.read("a.ppm"), image);
  EXPECT_EQ(dir.read("sub/x.jpg"), image);
}

TEST(PresselDriver, OutputThatCannotBeCreatedSkipsTheFile) {
  TempDir dir;
  dir.write("a.ppm", color_ppm());
  dir.write("b.ppm", color_ppm());
  // Without a trailing slash none/x.jpg is a file target. Its failure costs only that one input
  // and gives status 2, whereas the folder target none/ ends the batch with status 1.
  RunResult r = run_in(dir, kPressel, {"-outfile", "none/x.jpg", "a.ppm", "b.ppm"});
  EXPECT_EQ(r.status, 2);
  // The announcement comes before the attempt to create the file, so both lines appear in this
  // order.
  EXPECT_NE(r.err.find("\rJPEGing a.ppm  => none/x.jpg\n" + kPressel +
                       ": can't create none/x.jpg\n   Path or File Not Found\n"),
            std::string::npos)
      << r.err;
  EXPECT_TRUE(dir.exists("b.jpg"));
}

// Answers typed at the overwrite prompt and what they lead to. Both outputs exist beforehand, so
// without an "a" or an early end there is one prompt for each file plus one for each key that is
// not an answer.
struct PromptCase {
  std::string keys;
  int status;
  bool a_replaced, b_replaced;
  int prompts;
};

// y and n decide one file, a covers the rest of the batch without asking again, and e stops with
// status 1, as does the end of the input when keys is empty. For "\nYn" the newline is no answer
// and repeats the first prompt, Y replaces a.jpg and n keeps b.jpg, which makes three prompts.
TEST(PresselDriver, OverwritePromptThroughAPipe) {
  const PromptCase cases[] = {
      {"yn", 0, true, false, 2}, {"ny", 0, false, true, 2}, {"a", 0, true, true, 1},
      {"A", 0, true, true, 1},   {"e", 1, false, false, 1}, {"\nYn", 0, true, false, 3},
      {"", 1, false, false, 1},
  };
  for (const PromptCase& c : cases) {
    TempDir dir;
    dir.write("a.ppm", color_ppm());
    dir.write("b.ppm", color_ppm());
    // The old contents are short marker texts, so any change in them shows that the file was
    // replaced.
    dir.write("a.jpg", "old a");
    dir.write("b.jpg", "old b");
    RunResult r = run_in(dir, kPressel, {"a.ppm", "b.ppm"}, RunOptions().keys(c.keys));
    SCOPED_TRACE("keys " + ::testing::PrintToString(c.keys));
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(dir.read("a.jpg") != "old a", c.a_replaced);
    EXPECT_EQ(dir.read("b.jpg") != "old b", c.b_replaced);
    int prompts = 0;
    // Searching on from at + 1 steps past the prompt just found; otherwise the loop would find the
    // same one forever.
    for (std::size_t at = r.err.find("\rOutput File: "); at != std::string::npos;
         at = r.err.find("\rOutput File: ", at + 1))
      ++prompts;
    EXPECT_EQ(prompts, c.prompts) << r.err;
    EXPECT_NE(r.err.find("\rOutput File: a.jpg  already exists, overwrite it? [y/n/a/e] \n"),
              std::string::npos);
  }
}

TEST(PresselDriver, PromptReportsOtherKeys) {
  TempDir dir;
  dir.write("a.ppm", color_ppm());
  dir.write("a.jpg", "old");
  RunResult r = run_in(dir, kPressel, {"a.ppm"}, RunOptions().keys("\ny"));
  EXPECT_EQ(r.status, 0);
  // The newline is reported by its code, 10, and the same question is asked again before y is
  // read.
  EXPECT_NE(r.err.find("[y/n/a/e] \n\nKeycode=10\n\rOutput File: a.jpg "), std::string::npos)
      << r.err;
}

TEST(PresselDriver, GifInputEndsTheBatchWithoutPause) {
  TempDir dir;
  dir.write("a.gif", "GIF89a\x01\x00\x01\x00");
  dir.write("b.ppm", color_ppm());
  RunResult r = run_in(dir, kPressel, {"a.gif", "b.ppm"});
  EXPECT_EQ(r.status, 1);
  // The exact comparison also shows that no pause text follows and that b.ppm was not reached.
  EXPECT_EQ(r.err, "a.gif ...GIF unsupported - CompuServe restriction. Sorry.\n");
  EXPECT_FALSE(dir.exists("b.jpg"));
}

// The whole content of an input file and the message its reader ends with.
struct ReaderFailure {
  std::string bytes;
  std::string message;
};

TEST(PresselDriver, UnreadableInputsEndTheBatchWithTheLibrarysMessage) {
  // An empty file, two unknown first bytes, a P with an unsupported digit, and two faults in the
  // pixel data: 2x2 RGB needs 12 bytes but only 3 follow, and the third text sample is not a
  // number.
  const ReaderFailure cases[] = {
      {"", "Empty input file"},
      {"\xFF\xD8\xFF\xE0", "Unrecognized input file format --- perhaps you need -targa"},
      {"Q6 1 1 255\n", "Unrecognized input file format --- perhaps you need -targa"},
      {"P7\n1 1\n255\n", "Not a PPM/PGM file"},
      {"P6\n2 2\n255\nabc", "Premature end of input file"},
      {"P3\n1 1\n255\n1 2 x", "Nonnumeric data in PPM file"},
  };
  for (const ReaderFailure& c : cases) {
    TempDir dir;
    dir.write("a.img", c.bytes);
    dir.write("b.ppm", color_ppm());
    RunResult r = run_in(dir, kPressel, {"a.img", "b.ppm"});
    SCOPED_TRACE(c.message);
    EXPECT_EQ(r.status, 1);
    // Only the end is compared, because the pixel faults turn up after the header has been
    // accepted, when more output may stand before the message.
    EXPECT_TRUE(ends_with(r.err, c.message + "\n")) << r.err;
    EXPECT_FALSE(dir.exists("b.jpg"));
  }
}

// A 2x2 uncompressed true-colour Targa file, top row first, with id_length bytes
// of identification.
std::string targa(unsigned char id_length) {
  // The 18-byte header, little-endian: no colour map, type 2, width 2, height 2, 24 bits per
  // pixel, and 0x20 for the top row first. The list of characters keeps the zero bytes, where a
  // string literal would end at the first.
  std::string file = {
      static_cast<char>(id_length), 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 24, 0x20};
  file += std::string(id_length, 'I');
  // Four pixels of three bytes give 12 samples, 0 to 220 in steps of 20.
  for (int i = 0; i < 12; ++i) file += static_cast<char>(i * 20);
  return file;
}

struct FormatCase {
  std::vector<std::string> switches;
  std::string bytes;
  std::string message;  // empty: the file is compressed
};

// B leads to the BMP reader, which then insists on BM, and a zero byte leads to the Targa reader.
// A Targa file with one identification byte starts with 1, which no reader claims, so it needs
// -targa; that switch overrides the first byte even for a PPM file.
TEST(PresselDriver, TheFirstByteChoosesTheReader) {
  const FormatCase cases[] = {
      {{}, "BX" + std::string(60, '\0'), "Not a BMP file - does not start with BM"},
      {{}, std::string(30, '\0'), "Invalid or unsupported Targa file"},
      {{}, targa(0), ""},
      {{}, targa(1), "Unrecognized input file format --- perhaps you need -targa"},
      {{"-targa"}, targa(1), ""},
      {{"-targa"}, color_ppm(), "Invalid or unsupported Targa file"},
      {{}, color_ppm(), ""},
  };
  for (const FormatCase& c : cases) {
    TempDir dir;
    dir.write("in.img", c.bytes);
    std::vector<std::string> args = c.switches;
    // The input goes last, because switches apply only to the inputs after them.
    args.push_back("in.img");
    RunResult r = run_in(dir, kPressel, args);
    SCOPED_TRACE(::testing::PrintToString(c.switches) + " " +
                 (c.message.empty() ? "compressed" : c.message));
    if (c.message.empty()) {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_TRUE(dir.exists("in.jpg"));
    } else {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, "in.img ..." + c.message + "\n");
    }
  }
}

TEST(PresselDriver, ReaderErrorsComeBeforeTheSameNameCheck) {
  TempDir dir;
  dir.write("a.ppm", "P9\n");
  // Input and output are the same file here, yet the reader's error must win, with status 1
  // instead of the 2 of a skipped file.
  RunResult r = run_in(dir, kPressel, {"-outfile", "a.ppm", "a.ppm"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "a.ppm ...Not a PPM/PGM file\n");
  EXPECT_EQ(dir.read("a.ppm"), "P9\n");
}

TEST(PresselDriver, SecondBuildWritesTheSameFiles) {
  TempDir dir;
  dir.write("a.ppm", color_ppm());
  // Explicit targets keep the two results side by side under different names; otherwise the second
  // run would meet the first one's a.jpg and ask.
  ASSERT_EQ(run_in(dir, kPressel, {"-outfile", "one.jpg", "a.ppm"}).status, 0);
  RunResult r = run_in(dir, kPresselk, {"-outfile", "two.jpg", "a.ppm"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(dir.read("one.jpg"), dir.read("two.jpg"));
}

}  // namespace
}  // namespace compressor_test
