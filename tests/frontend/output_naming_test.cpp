/*
 * Checks how an output path is worked out from the input path, an optional target and a program's
 * OutputRule. Without a target the name is derived from the input; a target ending in '/' is a
 * folder, and another target is taken as a file name. The result carries the path, the folder and
 * an error number for a folder that cannot be used. Naming also feeds the long-path rule, which
 * changes the global shared_run.name_separator.
 */
#include "frontend/output_naming.h"

#include <gtest/gtest.h>

#include <string>

#include "frontend/run_state.h"
#include "tests/support/run_program.h"

namespace {

// The rules the programs name their outputs by.
constexpr OutputRule kRotated = {"_r090.jpg", false, false, false, nullptr, false};  // orvex -rotate 90
constexpr OutputRule kTailed = {"_t.jpg", true, false, false, nullptr, false};      // orvex -tail _t.jpg
constexpr OutputRule kKept = {nullptr, false, false, false, nullptr, false};        // orvex -tail OFF
constexpr OutputRule kJpeg = {".jpg", true, true, false, nullptr, false};           // pressel
constexpr OutputRule kBitmap = {".bmp", true, true, true, nullptr, false};          // spoolex
constexpr OutputRule kNamed = {".jpg", true, true, false, "given.jpg", false};      // orvane

// A null target puts the output beside the input. An empty target differs by rule: kBitmap treats
// it as none, while kJpeg hands back the empty path. The name held in kNamed wins even over the
// folder target "out/".
TEST(OutputNaming, DerivedNamesAndFileTargets) {
  struct Case {
    const char* input;
    const char* target;
    const OutputRule& rule;
    const char* expected;
  };
  const Case cases[] = {
      {"photo.jpg", nullptr, kRotated, "photo_r090.jpg"},
      {"pic.dir/photo", nullptr, kRotated, "pic.dir/photo_r090.jpg"},  // the name's '.' only
      {"photo.jpg", nullptr, kKept, "photo.jpg"},
      {"a.b.jpg", nullptr, kJpeg, "a.b.jpg"},
      {"./photo", nullptr, kBitmap, "./photo.bmp"},  // not the '.' of "./"
      {".profile", nullptr, kBitmap, ".profile.bmp"},  // a leading '.' is no extension
      {"a.jpg", "x.tga", kRotated, "x.tga"},           // a file target as given
      {"a.jpg", "x.tga", kBitmap, "x.tga"},
      {"a.jpg", "out\\", kBitmap, "out\\"},  // a backslash is a name character
      {"a.jpg", "", kBitmap, "a.bmp"},       // spoolex: an empty target is none
      {"a.jpg", "", kJpeg, ""},
      {"a.jpg", "out/", kNamed, "given.jpg"},
  };
  for (const Case& c : cases) {
    OutputName name = name_output(c.input, c.target, c.rule);
    EXPECT_EQ(name.path, c.expected) << c.input << " " << (c.target ? c.target : "(none)");
    EXPECT_EQ(name.folder_error, 0);
  }
}

// The input's own folder is dropped and its file name is joined to the target folder. kTailed
// still adds its tail there, but kRotated does not, so x/a.jpg stays a.jpg.
TEST(OutputNaming, FolderTargetTakesTheInputsName) {
  TempDir dir;
  const std::string folder = dir.path() + "/";
  EXPECT_EQ(name_output("/pics/a.jpg", folder.c_str(), kBitmap).path, folder + "a.bmp");
  EXPECT_EQ(name_output("photo", folder.c_str(), kJpeg).path, folder + "photo.jpg");
  EXPECT_EQ(name_output("x/a.jpg", folder.c_str(), kRotated).path, folder + "a.jpg")
      << "without a tail the name stays as it is";
  EXPECT_EQ(name_output("x/a.jpg", folder.c_str(), kTailed).path, folder + "a_t.jpg");
  EXPECT_EQ(name_output("x/a.jpg", folder.c_str(), kTailed).folder, folder);

  // A missing folder gives an empty path, but the folder is still reported, so a caller can name
  // it in a message.
  OutputName refused = name_output("a.jpg", (folder + "missing/").c_str(), kBitmap);
  EXPECT_EQ(refused.path, "");
  EXPECT_EQ(refused.folder, folder + "missing/");
  EXPECT_EQ(refused.folder_error, ENOENT);
}

// The long-name rule reads the paths each program's naming has always read.
TEST(OutputNaming, LongNamesSwitchTheSeparator) {
  TempDir dir;
  const std::string long_input = "a/very/long/folder/of/photos/x.jpg";
  for (const OutputRule* rule : {&kRotated, &kJpeg}) {
    // Reset on each pass, since the switch is sticky and would carry over to the next rule. The
    // input has 34 characters, but kRotated does not measure it when a target folder is given.
    shared_run.name_separator = " ";
    name_output(long_input, "./", *rule);
    EXPECT_EQ(shared_run.name_separator, rule == &kJpeg ? "\n    " : " ");
  }
  shared_run.name_separator = " ";
  // Here the target folder is the long path, and it switches the separator although it was never
  // created.
  name_output("a.jpg", (dir.path() + "/a-folder-name-longer-than-25/").c_str(), kRotated);
  EXPECT_EQ(shared_run.name_separator, "\n    ");
  shared_run.name_separator = " ";
}

}  // namespace
