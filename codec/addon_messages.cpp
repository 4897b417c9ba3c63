/*
 * Gives the programs' own message codes their texts and raises them through the codec library's
 * error manager. Once the table is installed, an error is raised by filling the manager's
 * parameter slots, setting the code and calling error_exit; the manager finds the text by its
 * code. The overloads with a parameter store it and pass on to the plain one. Size notes go
 * through emit_message instead and return to the caller.
 */
#include "codec/addon_messages.h"

#include <cstdio>

// Slot k holds the text of code 1000 + k; the end markers have none.
const char* const AddonMessageTable[] = {
    nullptr,
    "Unsupported BMP colormap format",
    "Only 8- and 24-bit BMP files are supported",
    "Invalid BMP file: bad header length",
    "Invalid BMP file: biPlanes not equal to 1",
    "BMP output must be grayscale or RGB",
    "Sorry, compressed BMPs not yet supported",
    "Not a BMP file - does not start with BM",
    "%ux%u 24-bit BMP image",
    "%ux%u 8-bit colormapped BMP image",
    "%ux%u 24-bit OS2 BMP image",
    "%ux%u 8-bit colormapped OS2 BMP image",
    "GIF output got confused",
    "Bogus GIF codesize %d",
    "GIF output must be grayscale or RGB",
    "Too few images in GIF file",
    "Not a GIF file",
    "%ux%ux%d GIF image",
    "Warning: unexpected GIF version number '%c%c%c'",
    "Ignoring GIF extension block of type 0x%02x",
    "Caution: nonsquare pixels in input",
    "Corrupt data in GIF file",
    "Bogus char 0x%02x in GIF file, ignoring",
    "Premature end of GIF image",
    "Ran out of GIF bits",
    "PPM output must be grayscale or RGB",
    "Nonnumeric data in PPM file",
    "Not a PPM/PGM file",
    "%ux%u PGM image",
    "%ux%u text PGM image",
    "%ux%u PPM image",
    "%ux%u text PPM image",
    "Unsupported Targa colormap format",
    "Invalid or unsupported Targa file",
    "Targa output must be grayscale or RGB",
    "%ux%u RGB Targa image",
    "%ux%u grayscale Targa image",
    "%ux%u colormapped Targa image",
    "Color map file is invalid or of unsupported format",
    "Output file format cannot handle %d colormap entries",
    "ungetc failed",
    "Unrecognized input file format --- perhaps you need -targa",
    "Unsupported output file format",
    nullptr,
    nullptr,
    "%ux%u 1-bit colormapped BMP image",
    "%ux%u 4-bit colormapped BMP image",
    "%ux%u 16-bit BMP image",
    "%ux%u 32-bit BMP image",
    "%ux%u 4-bit colormapped run-length BMP image",
    "%ux%u 8-bit colormapped run-length BMP image",
    "%ux%u 1-bit colormapped OS2 BMP image",
    "%ux%u 4-bit colormapped OS2 BMP image",
    "Invalid BMP file: bad bit field masks",
    "Invalid BMP file: run-length data beyond the image",
    "Invalid BMP file: too little run-length data for the image size",
    "Invalid BMP file: bad color profile offset or size",
    "%ux%u image needs at least %d bytes, the file has %d: damaged or not a whole JPEG file",
    "Too many scans: more than %d in this file",
    "Invalid PNG file: %s",
    "PNG chunks beyond the reader's limits (16 MiB decompressed, 32 MiB in all)",
    "PNG pixel index beyond the palette",
    "%ux%u grayscale PNG image",
    "%ux%u grayscale PNG image with alpha",
    "%ux%u RGB PNG image",
    "%ux%u RGB PNG image with alpha",
    "%ux%u colormapped PNG image",
    "PNG output must be grayscale or RGB",
    "PNG output failed: %s",
    "ICC profile too large for JPEG markers",
    "Ignoring a damaged ICC profile",
    "%s",
    nullptr,
    nullptr,
};

// Codes 1000 to 1072 need 73 slots, and the end slot makes 74. Only the number of entries is
// checked: texts in the wrong order still compile, so a new code and its text must go in at the
// same position.
static_assert(sizeof(AddonMessageTable) / sizeof(AddonMessageTable[0]) ==
                  ExtendedLast - AddonFirst + 2,
              "one slot per code from 1000 to the last extended code and an end slot");

void install_addon_messages(jpeg_error_mgr* err) {
  // jpeg_std_error clears these three fields, so this has to run after it. The library takes the
  // slot at code minus first_addon_message: 1058 gives slot 58, the text of TooManyScans.
  err->addon_message_table = AddonMessageTable;
  err->first_addon_message = AddonFirst;
  err->last_addon_message = ExtendedLast;
}

// Leaves msg_parm alone, so a caller whose text takes several numbers can store them first and
// then call this overload.
void raise_addon_error(j_common_ptr cinfo, AddonMessageCode code) {
  cinfo->err->msg_code = code;
  (*cinfo->err->error_exit)(cinfo);
  // error_exit has to end the program or jump away; if a handler returned, reaching this point
  // would be undefined behaviour.
  __builtin_unreachable();
}

void raise_addon_error(j_common_ptr cinfo, AddonMessageCode code, int param) {
  cinfo->err->msg_parm.i[0] = param;
  raise_addon_error(cinfo, code);
}

void raise_addon_error(j_common_ptr cinfo, AddonMessageCode code, const char* text) {
  // msg_parm is a union, so a message carries either numbers or a text. snprintf ends a cut text
  // with a zero.
  std::snprintf(cinfo->err->msg_parm.s, JMSG_STR_PARM_MAX, "%s", text);
  raise_addon_error(cinfo, code);
}

void trace_addon_size(j_common_ptr cinfo, AddonMessageCode code, unsigned width,
                      unsigned height) {
  cinfo->err->msg_code = code;
  // Serves texts with two numbers; GifInfo takes a third, which is not set here.
  cinfo->err->msg_parm.i[0] = static_cast<int>(width);
  cinfo->err->msg_parm.i[1] = static_cast<int>(height);
  (*cinfo->err->emit_message)(cinfo, 1);
}
