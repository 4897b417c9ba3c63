// End to end: the per-file road of spoolex, its output names and targets, every way a
// file is skipped or the run ends, and the overwrite prompt answered through a pipe.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "decompressor_test_support.h"
#include "tests/support/jpeg_markers.h"

namespace {

using namespace decompressor_test;

// This is the line for short names. Longer ones are split over two lines, as
// LongNamesPutTheOutputOnANewLine shows.
std::string decompressing(const std::string& input, const std::string& output) {
  return "\rDecompressing " + input + "  => " + output + "\n";
}

std::string gray_jpeg() {
  FixtureImage image;
  image.components = 1;
  image.jpeg_space = JCS_GRAYSCALE;
  // The sampling factors are set to 1 because a single component has nothing to be subsampled
  // against.
  image.h_samp = image.v_samp = 1;
  return make_jpeg(image);
}

TEST(SpoolexBatch, EachInputGetsItsOwnOutput) {
  TempDir dir;
  dir.write("a.jpg", make_jpeg(FixtureImage{}));
  dir.write("b.jpg", gray_jpeg());
  RunResult run = run_in(dir, kSpoolex, {"-pnm", "a.jpg", "b.jpg"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(contains(run.err, decompressing("a.jpg", "a.ppm"))) << run.err;
  EXPECT_TRUE(contains(run.err, decompressing("b.jpg", "b.ppm"))) << run.err;
  EXPECT_EQ(read_pnm(dir.read("a.ppm")).components, 3);
  EXPECT_EQ(read_pnm(dir.read("b.ppm")).components, 1) << "PGM content, .ppm name";
  // Standard output stays empty: the messages go to standard error and the images to files.
  EXPECT_EQ(run.out, "");
}

struct NamingCase {
  std::vector<std::string> inputs;   // files made, folders first as needed
  std::vector<std::string> args;
  std::vector<std::string> outputs;  // files that must exist afterwards
  const char* what;
};

TEST(SpoolexBatch, OutputNamesAndTargets) {
  // A plain -outfile name is used up by one input, so b.jpg falls back to b.ppm, while a name
  // ending in '/' stays in force. Extensions are looked for in the last path part only. Cutting at
  // the last '.' of the whole path would turn 2023.06/a and 2023.06/b both into 2023.ppm.
  const NamingCase cases[] = {
      {{"a.jpg", "b.jpg"}, {"-outfile", "x.ppm", "-pnm", "a.jpg", "b.jpg"}, {"x.ppm", "b.ppm"},
       "a plain -outfile name serves the next input only"},
      {{"a.jpg", "pics/b.jpg"}, {"-pnm", "-outfile", "out/", "a.jpg", "pics/b.jpg"},
       {"out/a.ppm", "out/b.ppm"}, "a folder target serves every later input"},
      {{"photo"}, {"-pnm", "photo"}, {"photo.ppm"}, "a name without extension"},
      {{"pics.d/photo"}, {"-pnm", "pics.d/photo"}, {"pics.d/photo.ppm"},
       "a '.' in a folder name is no extension"},
      {{"photo"}, {"-pnm", "-outfile", "out.d/", "photo"}, {"out.d/photo.ppm"},
       "nor in a folder target"},
      {{"2023.06/a", "2023.06/b"}, {"-pnm", "2023.06/a", "2023.06/b"},
       {"2023.06/a.ppm", "2023.06/b.ppm"}, "names without extension keep their own outputs"},
      {{"a.jpg"}, {"-pnm", "-outfile", "", "a.jpg"}, {"a.ppm"}, "an empty -outfile value"},
      {{"a.jpg"}, {"-pnm", "-outfile", "a.out", "a.jpg"}, {"a.out"}, "a file target as typed"},
  };
  for (const NamingCase& c : cases) {
    TempDir dir;
    // The folders are made for every case, needed or not, and before the inputs, some of which lie
    // inside them.
    for (const char* folder : {"out", "pics", "pics.d", "out.d", "2023.06"}) {
      ::mkdir(dir.file(folder).c_str(), 0755);
    }
    for (const std::string& input : c.inputs) dir.write(input, make_jpeg(FixtureImage{}));
    RunResult run = run_in(dir, kSpoolex, c.args);
    EXPECT_EQ(run.status, 0) << c.what << "\n" << run.err;
    for (const std::string& output : c.outputs) {
      EXPECT_TRUE(dir.exists(output)) << c.what << ": " << output << "\n" << run.err;
    }
  }
}

TEST(SpoolexBatch, PatternsStandForTheirMatches) {
  TempDir dir;
  dir.write("b.jpg", make_jpeg(FixtureImage{}));
  dir.write("A.jpg", make_jpeg(FixtureImage{}));
  // The pattern is in capitals and the files end in .jpg, so matching has to ignore case.
  RunResult run = run_in(dir, kSpoolex, {"-pnm", "*.JPG"});
  EXPECT_EQ(run.status, 0) << run.err;
  std::size_t a = run.err.find(decompressing("A.jpg", "A.ppm"));
  std::size_t b = run.err.find(decompressing("b.jpg", "b.ppm"));
  // Both lines must be found before their places are compared: npos is the largest value, so a
  // missing second line would pass the EXPECT_LT.
  ASSERT_NE(a, std::string::npos) << run.err;
  ASSERT_NE(b, std::string::npos) << run.err;
  EXPECT_LT(a, b) << "sorted without regard to case";
}

// Arguments take effect from left to right, so a.jpg is written in colour before -grayscale is in
// force for b.jpg.
TEST(SpoolexBatch, SwitchesApplyToTheNamesAfterThem) {
  TempDir dir;
  dir.write("a.jpg", make_jpeg(FixtureImage{}));
  dir.write("b.jpg", make_jpeg(FixtureImage{}));
  RunResult run = run_in(dir, kSpoolex, {"-pnm", "a.jpg", "-grayscale", "b.jpg"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(read_pnm(dir.read("a.ppm")).components, 3);
  EXPECT_EQ(read_pnm(dir.read("b.ppm")).components, 1);
}

// A switch opens a new group that needs an input name of its own. The missing name counts as an
// error only after a.jpg has been written, so the output exists although the status is 1.
TEST(SpoolexBatch, SwitchAfterTheLastNameAsksForOneMore) {
  TempDir dir;
  dir.write("a.jpg", make_jpeg(FixtureImage{}));
  RunResult run = run_in(dir, kSpoolex, {"-pnm", "a.jpg", "-grayscale"});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(dir.exists("a.ppm"));
  const std::string ending = kSpoolex + ": missing input file name\n" + kPause;
  // The subtraction below is unsigned and would wrap around if the text were shorter than the
  // ending.
  ASSERT_GE(run.err.size(), ending.size());
  EXPECT_EQ(run.err.substr(run.err.size() - ending.size()), ending) << run.err;
}

// The input name has 30 characters. The arrow and the output name then move to an indented second
// line, and the output name is not shortened.
TEST(SpoolexBatch, LongNamesPutTheOutputOnANewLine) {
  TempDir dir;
  const std::string input = "a-rather-long-photo-name-1.jpg";
  dir.write(input, make_jpeg(FixtureImage{}));
  RunResult run = run_in(dir, kSpoolex, {"-pnm", input});
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(contains(run.err, "\rDecompressing " + input + "\n     => " +
                                    "a-rather-long-photo-name-1.ppm\n"))
      << run.err;
}

TEST(SpoolexBatch, UnwritableFolderTargetSkipsEachFile) {
  struct FolderCase {
    std::string target;
    std::string message;
  };
  // Error 2 says that the folder does not exist. Error 20 says that a path part is not a folder,
  // here because a.jpg is a file.
  const FolderCase cases[] = {
      {"missing/", "\rCannot access output folder. Err=2\nOut= missing/\n   Path or File Not Found\n"},
      {"a.jpg/", "\rCannot access output folder. Err=20\nOut= a.jpg/\n    \n"},
  };
  for (const FolderCase& c : cases) {
    TempDir dir;
    dir.write("a.jpg", make_jpeg(FixtureImage{}));
    dir.write("b.jpg", make_jpeg(FixtureImage{}));
    RunResult run = run_in(dir, kSpoolex, {"-pnm", "-outfile", c.target, "a.jpg", "b.jpg"});
    EXPECT_EQ(run.status, 2) << c.target;
    std::size_t first = run.err.find(c.message);
    ASSERT_NE(first, std::string::npos) << run.err;
    // Searching from one place past the first hit finds only a second message, so the folder must
    // have been tested for each input.
    EXPECT_NE(run.err.find(c.message, first + 1), std::string::npos) << "tested again for b.jpg";
    // The target is tested before an input is started, so no progress line appears and the folder
    // listing stays as it was.
    EXPECT_FALSE(contains(run.err, "Decompressing"));
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"a.jpg", "b.jpg"}));
  }
}

// The folder exists but may not be written to, which gives error 13 and its own text in place of
// the not-found one.
TEST(SpoolexBatch, ReadOnlyFolderTargetSkipsTheFile) {
  if (::geteuid() == 0) GTEST_SKIP() << "permission bits do not stop root";
  TempDir dir;
  dir.write("a.jpg", make_jpeg(FixtureImage{}));
  ::mkdir(dir.file("locked").c_str(), 0555);
  RunResult run = run_in(dir, kSpoolex, {"-pnm", "-outfile", "locked/", "a.jpg"});
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(contains(run.err, "Err=13\nOut= locked/\n   File currently LOCKED by another task\n"))
      << run.err;
  EXPECT_FALSE(dir.exists("locked/a.ppm"));
}

// Opening the output for writing would empty the input before it is decoded, so the clash has to
// be found first. Equal text and text equal but for case can be seen from the names. The absolute
// path and the hard link are different names for one file, so there the files themselves must be
// compared.
TEST(SpoolexBatch, OutputNamingTheInputIsRefused) {
  struct SameCase {
    std::string input;
    std::vector<std::string> switches;  // before the input; "DIR" stands for the folder
    std::string output;                 // as the message shows it
    const char* what;
  };
  const SameCase cases[] = {
      {"pic.ppm", {"-pnm"}, "pic.ppm", "same text"},
      {"PIC.PPM", {"-pnm"}, "PIC.ppm", "same text but for case"},
      {"a.ppm", {"-pnm", "-outfile", "DIR/a.ppm"}, "DIR/a.ppm", "absolute path to the input"},
      {"a.ppm", {"-pnm", "-outfile", "./"}, "./a.ppm", "folder target naming its own folder"},
      {"a.ppm", {"-pnm", "-outfile", "hard.ppm"}, "hard.ppm", "hard link to the input"},
  };
  for (const SameCase& c : cases) {
    TempDir dir;
    const std::string jpeg = make_jpeg(FixtureImage{});
    dir.write(c.input, jpeg);
    dir.write("b.jpg", jpeg);
    // The link is made in every case, though only the last one names it as the output.
    ASSERT_EQ(::link(dir.file(c.input).c_str(), dir.file("hard.ppm").c_str()), 0);
    std::vector<std::string> args;
    for (const std::string& s : c.switches) {
      // The path of the temporary folder is known only at run time, so the table holds a
      // placeholder that is replaced here and in the expected message.
      args.push_back(s == "DIR/a.ppm" ? dir.file("a.ppm") : s);
    }
    args.push_back(c.input);
    // A second input shows that the refusal skips one file only. A plain -outfile name is used up
    // even by a refused input, so b.jpg still goes to b.ppm.
    args.push_back("b.jpg");
    std::string output = c.output == "DIR/a.ppm" ? dir.file("a.ppm") : c.output;
    RunResult run = run_in(dir, kSpoolex, args);
    EXPECT_EQ(run.status, 2) << c.what;
    EXPECT_TRUE(contains(run.err, "\rSAME INPUT AND OUTPUT FILE NAMES.\n"
                                  "File or folder names or extension need to be different\n"
                                  " In= " + c.input + "\nOut= " + output + "\n"))
        << c.what << "\n" << run.err;
    EXPECT_FALSE(contains(run.err, "Decompressing " + c.input)) << c.what;
    EXPECT_EQ(dir.read(c.input), jpeg) << c.what << ": the input is never touched";
    EXPECT_TRUE(dir.exists("b.ppm")) << c.what << ": the batch goes on";
  }
}

// a.ppm is a link to a.jpg, so the names differ and the clash shows only when the link is
// followed.
TEST(SpoolexBatch, SymbolicLinkToTheInputIsRefused) {
  TempDir dir;
  const std::string jpeg = make_jpeg(FixtureImage{});
  dir.write("a.jpg", jpeg);
  ASSERT_EQ(::symlink("a.jpg", dir.file("a.ppm").c_str()), 0);
  // The key is there in case the overwrite prompt appears. Its answer would let the input be
  // overwritten, and the last check would then fail.
  RunResult run = run_in(dir, kSpoolex, {"-pnm", "a.jpg"}, RunOptions().keys("y"));
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(contains(run.err, "SAME INPUT AND OUTPUT FILE NAMES.")) << run.err;
  EXPECT_EQ(dir.read("a.jpg"), jpeg);
}

// Status 2 reports that a file was skipped while the run went on, unlike status 1, which ends it.
TEST(SpoolexBatch, MissingInputIsSkipped) {
  TempDir dir;
  dir.write("a.jpg", make_jpeg(FixtureImage{}));
  RunResult run = run_in(dir, kSpoolex, {"-pnm", "missing.jpg", "a.jpg"});
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(contains(run.err, kSpoolex + ": can't open missing.jpg\n   Path or File Not Found\n"))
      << run.err;
  EXPECT_TRUE(dir.exists("a.ppm"));
}

// The folder in the target does not exist, so creating x.ppm fails for a.jpg. The plain name is
// spent all the same, and b.jpg gets its default output.
TEST(SpoolexBatch, OutputThatCannotBeCreatedIsSkipped) {
  TempDir dir;
  dir.write("a.jpg", make_jpeg(FixtureImage{}));
  dir.write("b.jpg", make_jpeg(FixtureImage{}));
  RunResult run = run_in(dir, kSpoolex, {"-pnm", "-outfile", "nodir/x.ppm", "a.jpg", "b.jpg"});
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(contains(run.err, kSpoolex + ": can't create nodir/x.ppm\n\r")) << run.err;
  EXPECT_FALSE(contains(run.err, "Path or File Not Found")) << "no error-text line";
  EXPECT_TRUE(dir.exists("b.ppm"));
}

TEST(SpoolexBatch, CorruptScanDataIsDecodedWithAWarning) {
  TempDir dir;
  std::string jpeg = make_jpeg(FixtureImage{});
  // 0xDA marks the start of the scan. Adding 20 goes past the scan header into the coded data, and
  // stopping 2 bytes early keeps the end marker, so only picture data is damaged.
  std::size_t scan = offset_of(jpeg, 0xDA);
  for (std::size_t i = scan + 20; i < jpeg.size() - 2; i += 7) jpeg[i] = '\x55';
  dir.write("a.jpg", jpeg);
  RunResult run = run_in(dir, kSpoolex, {"-pnm", "a.jpg"});
  EXPECT_EQ(run.status, 2) << run.err;
  EXPECT_TRUE(contains(run.err, "Corrupt JPEG data")) << run.err;
  // The library decoding the same damaged bytes is the reference, so the output has to match it
  // even where the picture is wrong.
  EXPECT_EQ(read_pnm(dir.read("a.ppm")).samples, library_decode(jpeg).samples);
}

TEST(SpoolexBatch, TruncatedJpegIsDecodedWithAWarning) {
  TempDir dir;
  FixtureImage image;
  // The image is made larger so that half of the file still holds all the headers and the cut
  // falls into the scan.
  image.width = 64;
  image.height = 64;
  std::string jpeg = make_jpeg(image);
  dir.write("a.jpg", jpeg.substr(0, jpeg.size() / 2));
  RunResult run = run_in(dir, kSpoolex, {"-pnm", "a.jpg"});
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(contains(run.err, "Premature end of JPEG file")) << run.err;
  DecodedImage decoded = read_pnm(dir.read("a.ppm"));
  // The size comes from the frame header, which is intact, so the output has its full size
  // although half of the data is gone.
  EXPECT_EQ(decoded.width, 64);
  EXPECT_EQ(decoded.height, 64);
}

// A fatal problem ends the run with status 1. files_after is the exact listing of the folder, so a
// partial output left behind or a later input still processed makes the case fail.
struct FatalCase {
  std::vector<std::string> args;
  std::string message;                    // a line standard error must hold
  std::vector<std::string> files_after;   // the whole folder afterwards
  const char* what;
};

TEST(SpoolexBatch, FatalProblemsEndTheRun) {
  std::vector<unsigned char> many;
  // Entry 256 is (0, 1, 2) and entry 0 is (0, 0, 2), so all 257 colours differ and the map is one
  // over the limit.
  for (int i = 0; i < 257; ++i) {
    many.insert(many.end(), {static_cast<unsigned char>(i), static_cast<unsigned char>(i >> 8), 2});
  }
  const std::string jpeg_files[] = {"a.jpg",       "b.jpg",    "bad.map",  "many.ppm",
                                    "notjpeg.jpg", "cmyk.jpg", "empty.jpg"};
  std::vector<std::string> base(std::begin(jpeg_files), std::end(jpeg_files));
  // Sorted so that the list can be compared directly with that of dir.list().
  auto with = [&](std::vector<std::string> extra) {
    std::vector<std::string> all = base;
    all.insert(all.end(), extra.begin(), extra.end());
    std::sort(all.begin(), all.end());
    return all;
  };
  // Most cases name a good JPEG after the bad one. As a.ppm is not in the expected listing, they
  // prove that the run stopped instead of going on. The bytes 0x42 0x4d in the first message are
  // the letters BM that begin notjpeg.jpg.
  const FatalCase cases[] = {
      {{"-pnm", "notjpeg.jpg", "a.jpg"}, "Not a JPEG file: starts with 0x42 0x4d\n", with({}),
       "not a JPEG file"},
      {{"-rle", "a.jpg", "b.jpg"}, "Unsupported output file format\n", with({}), "-rle"},
      {{"-map", "bad.map", "-pnm", "a.jpg"},
       "Color map file is invalid or of unsupported format\n", with({}), "invalid map"},
      {{"-map", "many.ppm", "-pnm", "a.jpg"}, "Cannot quantize to more than 256 colors\n",
       with({}), "map of 257 colours"},
      {{"-pnm", "cmyk.jpg", "a.jpg"}, "PPM output must be grayscale or RGB\n", with({}),
       "CMYK to PPM"},
      {{"-pnm", "empty.jpg", "a.jpg"}, "Empty JPEG image (DNL not supported)\n", with({}),
       "a frame of width 0"},
  };
  for (const FatalCase& c : cases) {
    TempDir dir;
    dir.write("a.jpg", make_jpeg(FixtureImage{}));
    dir.write("b.jpg", make_jpeg(FixtureImage{}));
    // A width of 0 makes this map invalid, while its header is otherwise well formed.
    dir.write("bad.map", "P6 0 0 255 ");
    dir.write("many.ppm", "P6 257 1 255 " + std::string(many.begin(), many.end()));
    dir.write("notjpeg.jpg", "BM not a JPEG file");
    dir.write("cmyk.jpg", make_cmyk_jpeg());
    std::string empty = make_jpeg(FixtureImage{});
    std::size_t frame = offset_of(empty, 0xC0);
    // After the two marker bytes come the length (2 bytes), the precision (1) and the height (2),
    // so the width lies in bytes 7 and 8.
    empty[frame + 7] = empty[frame + 8] = '\0';  // the frame's width
    dir.write("empty.jpg", empty);
    RunResult run = run_in(dir, kSpoolex, c.args);
    EXPECT_EQ(run.status, 1) << c.what;
    EXPECT_TRUE(contains(run.err, c.message)) << c.what << "\n" << run.err;
    // The pause belongs to mistakes on the command line, such as a missing input name, and not to
    // these errors.
    EXPECT_FALSE(contains(run.err, "press any key")) << c.what;
    EXPECT_EQ(dir.list(), c.files_after) << c.what;
  }
}

// The PPM writer refuses in its start, once the output is begun: it is removed again.
TEST(SpoolexBatch, PpmOfACmykFileIsBegunAndRemoved) {
  TempDir dir;
  dir.write("cmyk.jpg", make_cmyk_jpeg());
  RunResult run = run_in(dir, kSpoolex, {"-pnm", "cmyk.jpg"});
  EXPECT_EQ(run.status, 1);
  // The progress line shows that the output was begun, so the clean listing below means that it
  // was removed and not that it was never made.
  EXPECT_TRUE(contains(run.err, decompressing("cmyk.jpg", "cmyk.ppm")));
  EXPECT_EQ(dir.list(), std::vector<std::string>{"cmyk.jpg"});
}

TEST(SpoolexBatch, MapFileThatCannotBeOpenedEndsAtOnce) {
  TempDir dir;
  dir.write("a.jpg", make_jpeg(FixtureImage{}));
  RunResult run = run_in(dir, kSpoolex, {"-map", "nomap.gif", "-pnm", "a.jpg"});
  EXPECT_EQ(run.status, 1);
  // The whole of standard error is compared, so this also proves that a.jpg was not started.
  EXPECT_EQ(run.err, kSpoolex + ": can't open nomap.gif\n") << "no usage, no pause";
  EXPECT_EQ(dir.list(), (std::vector<std::string>{"a.jpg"}));
}

// On Linux /dev/full can be opened, but each write to it fails as if the disk were full. As it
// already exists, the overwrite prompt comes first and needs the "y".
TEST(SpoolexBatch, WriteErrorEndsTheRun) {
  TempDir dir;
  dir.write("a.jpg", make_jpeg(FixtureImage{}));
  dir.write("b.jpg", make_jpeg(FixtureImage{}));
  RunResult run = run_in(dir, kSpoolex, {"-pnm", "-outfile", "/dev/full", "a.jpg", "b.jpg"},
                         RunOptions().keys("y"));
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(contains(run.err, "Output file write error --- out of disk space?\n")) << run.err;
  EXPECT_FALSE(dir.exists("b.ppm"));
}

// keys holds the bytes sent through the pipe, one for each answer. prompts counts how often the
// question is put over the whole run, for both files together.
struct PromptCase {
  std::string keys;
  int status;
  bool a_replaced, b_replaced;
  int prompts;
  const char* what;
};

TEST(SpoolexPrompt, AnswersThroughAPipe) {
  // With "\ryY", Enter repeats the question for a.ppm, "y" replaces it and "Y" replaces b.ppm,
  // which makes three prompts. A refused overwrite is no failure, so "nn" ends with status 0. When
  // the pipe is empty the run ends as with "e", and nothing is replaced.
  const PromptCase cases[] = {
      {"nn", 0, false, false, 2, "n skips"},
      {"yN", 0, true, false, 2, "y overwrites"},
      {"a", 0, true, true, 1, "a overwrites and stops asking"},
      {"e", 1, false, false, 1, "e ends the run"},
      {"\x03", 1, false, false, 1, "Ctrl+C ends the run"},
      {"", 1, false, false, 1, "no key to read ends the run"},
      {"\ryY", 0, true, true, 3, "Enter asks again"},
  };
  for (const PromptCase& c : cases) {
    TempDir dir;
    dir.write("a.jpg", make_jpeg(FixtureImage{}));
    dir.write("b.jpg", make_jpeg(FixtureImage{}));
    dir.write("a.ppm", "old");
    dir.write("b.ppm", "old");
    RunResult run = run_in(dir, kSpoolex, {"-pnm", "a.jpg", "b.jpg"}, RunOptions().keys(c.keys));
    EXPECT_EQ(run.status, c.status) << c.what;
    // The old content is no image, so any difference from it means that the file was written anew.
    EXPECT_EQ(dir.read("a.ppm") != "old", c.a_replaced) << c.what;
    EXPECT_EQ(dir.read("b.ppm") != "old", c.b_replaced) << c.what;
    const std::string prompt = "\rOutput File: a.ppm  already exists, overwrite it? [y/n/a/e] ";
    std::size_t count = 0;
    // Each search starts one place after the last hit, so every prompt is counted once.
    for (std::size_t at = run.err.find("already exists"); at != std::string::npos;
         at = run.err.find("already exists", at + 1)) {
      ++count;
    }
    EXPECT_EQ(count, static_cast<std::size_t>(c.prompts)) << c.what << "\n" << run.err;
    EXPECT_TRUE(contains(run.err, prompt)) << c.what;
  }
  TempDir dir;
  dir.write("a.jpg", make_jpeg(FixtureImage{}));
  dir.write("a.ppm", "old");
  // An answer that is none of the choices is shown by its key code before the question is put
  // again. Enter arrives as a carriage return, which is 13.
  RunResult run = run_in(dir, kSpoolex, {"-pnm", "a.jpg"}, RunOptions().keys("\ry"));
  EXPECT_TRUE(contains(run.err, "\nKeycode=13\n")) << run.err;
}

}  // namespace
