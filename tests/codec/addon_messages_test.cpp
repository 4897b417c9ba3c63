/*
 * Checks the texts, the numbers and the raising of the message codes that install_addon_messages
 * adds to a libjpeg error manager. Most cases go through format(), which sets a code and its
 * integers on the manager and asks format_message for the text, so nothing is raised or printed.
 * The cases in which an error ends the process run it in a child and match its exit status and
 * error stream. The messages are installed before a code is formatted or raised.
 */
#include "codec/addon_messages.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/in_process.h"

namespace {

std::string format(int code, int param0 = 0, int param1 = 0) {
  CompressObject object;
  install_addon_messages(&object.jerr);
  object.jerr.msg_code = code;
  object.jerr.msg_parm.i[0] = param0;
  object.jerr.msg_parm.i[1] = param1;
  // format_message takes no length, so the buffer must have the library's full message size.
  char buffer[JMSG_LENGTH_MAX];
  (*object.jerr.format_message)(object.common(), buffer);
  return buffer;
}

TEST(AddonMessages, TextsByCode) {
  EXPECT_EQ(format(BmpColormapUnsupported), "Unsupported BMP colormap format");
  EXPECT_EQ(format(BmpInfo24, 640, 480), "640x480 24-bit BMP image");
  EXPECT_EQ(format(TargaInfoColormapped, 3, 2), "3x2 colormapped Targa image");
  EXPECT_EQ(format(TooManyColormapEntries, 300), "Output file format cannot handle 300 colormap entries");
  EXPECT_EQ(format(InputFormatUnrecognized),
            "Unrecognized input file format --- perhaps you need -targa");
  EXPECT_EQ(format(OutputFormatUnsupported), "Unsupported output file format");
  EXPECT_EQ(format(BmpInfoRle4, 7, 5), "7x5 4-bit colormapped run-length BMP image");
  EXPECT_EQ(format(BmpProfileInvalid), "Invalid BMP file: bad color profile offset or size");
}

// The library then takes its own first message and puts the code in as its parameter. Both ends of
// the 1000 to 1043 range are tried, and 1044, just ahead of BmpInfo1.
TEST(AddonMessages, CodesWithoutTextAreBogus) {
  EXPECT_EQ(format(AddonFirst), "Bogus message code 1000");
  EXPECT_EQ(format(AddonLast), "Bogus message code 1043");
  EXPECT_EQ(format(1044), "Bogus message code 1044");
  EXPECT_EQ(format(ExtendedLast), "Bogus message code 1072");
}

TEST(AddonMessages, NumbersMatchTheirNames) {
  EXPECT_EQ(BmpSignatureMissing, 1007);
  EXPECT_EQ(GifWriterConfused, 1012);
  EXPECT_EQ(PpmOutputColorSpace, 1025);
  EXPECT_EQ(ColorMapFileInvalid, 1038);
  EXPECT_EQ(PushBackFailed, 1040);
  EXPECT_EQ(AddonLast, 1043);
  EXPECT_EQ(BmpInfo1, 1045);
  EXPECT_EQ(BmpProfileInvalid, 1056);
  EXPECT_EQ(TooManyScans, 1058);
  EXPECT_EQ(PngInvalid, 1059);
  EXPECT_EQ(IccProfileDamaged, 1070);
  EXPECT_EQ(PixelsBeyondLimit, 1071);
}

TEST(AddonMessages, RaisedErrorPrintsItsLineAndExits) {
  EXPECT_EXIT(
      {
        CompressObject object;
        install_addon_messages(&object.jerr);
        raise_addon_error(object.common(), AddonLast);
      },
      testing::ExitedWithCode(1), "Bogus message code 1043\n");
}

// The text travels in the manager's fixed string parameter, which keeps one byte for the
// terminator: the short text arrives whole, the 200 x's lose their end.
TEST(AddonMessages, RaisedErrorWithTextPrintsItCutToTheParameterSize) {
  for (const std::string& text : {std::string("invalid chunk checksum"), std::string(200, 'x')}) {
    EXPECT_EXIT(
        {
          jpeg_compress_struct cinfo;
          jpeg_error_mgr jerr;
          cinfo.err = jpeg_std_error(&jerr);
          jpeg_create_compress(&cinfo);
          install_addon_messages(&jerr);
          raise_addon_error(reinterpret_cast<j_common_ptr>(&cinfo), PngInvalid, text.c_str());
        },
        testing::ExitedWithCode(1),
        "^Invalid PNG file: " + text.substr(0, JMSG_STR_PARM_MAX - 1) + "\n$");
  }
}

TEST(AddonMessages, TraceNoteOnlyWithTracing) {
  for (int level : {0, 1}) {
    CompressObject object;
    install_addon_messages(&object.jerr);
    object.jerr.trace_level = level;
    testing::internal::CaptureStderr();
    trace_addon_size(object.common(), BmpInfo24, 640, 480);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), level ? "640x480 24-bit BMP image\n" : "");
  }
}

}  // namespace
