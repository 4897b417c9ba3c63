// Message codes and texts the readers, writers and drivers of the compressor and
// the decompressor, and the input checks of every program reading JPEG files, raise
// through the codec library's error manager.
#pragma once

#include "codec/jpeg.h"

enum AddonMessageCode {
  AddonFirst = 1000,
  BmpColormapUnsupported,
  BmpDepthUnsupported,
  BmpHeaderLengthInvalid,
  BmpPlanesInvalid,
  BmpOutputColorSpace,
  BmpCompressed,
  BmpSignatureMissing,
  BmpInfo24,
  BmpInfo8,
  Os2BmpInfo24,
  Os2BmpInfo8,
  GifWriterConfused,
  GifCodeSizeBogus,
  GifOutputColorSpace,
  GifTooFewImages,
  GifSignatureMissing,
  GifInfo,
  GifVersionUnexpected,
  GifExtensionIgnored,
  NonsquarePixels,
  GifDataCorrupt,
  GifCharIgnored,
  GifImageEndsEarly,
  GifOutOfBits,
  PpmOutputColorSpace,
  PpmNonnumeric,
  PpmSignatureMissing,
  PgmInfoRaw,
  PgmInfoText,
  PpmInfoRaw,
  PpmInfoText,
  TargaColormapUnsupported,
  TargaInvalid,
  TargaOutputColorSpace,
  TargaInfoRgb,
  TargaInfoGray,
  TargaInfoColormapped,
  ColorMapFileInvalid,
  TooManyColormapEntries,
  PushBackFailed,
  InputFormatUnrecognized,
  OutputFormatUnsupported,
  AddonLast,
  // Codes added since: a range of their own after the end slot of the first, so that
  // every code above keeps its number and text.
  ExtendedFirst = AddonLast + 1,
  BmpInfo1,
  BmpInfo4,
  BmpInfo16,
  BmpInfo32,
  BmpInfoRle4,
  BmpInfoRle8,
  Os2BmpInfo1,
  Os2BmpInfo4,
  BmpMasksInvalid,
  BmpRunInvalid,
  BmpRunTooShort,
  BmpProfileInvalid,
  InputSmallerThanFrame,
  TooManyScans,
  PngInvalid,
  PngBeyondLimits,
  PngIndexBeyondPalette,
  PngInfoGray,
  PngInfoGrayAlpha,
  PngInfoRgb,
  PngInfoRgbAlpha,
  PngInfoColormapped,
  PngOutputColorSpace,
  PngWriterFailed,
  IccProfileTooLarge,
  IccProfileDamaged,
  PixelsBeyondLimit,
  ExtendedLast
};

extern const char* const AddonMessageTable[];

// Installs the table in err; call right after creating each codec object.
void install_addon_messages(jpeg_error_mgr* err);

// Raise an add-on error through cinfo's error manager (does not return with the
// standard manager).
[[noreturn]] void raise_addon_error(j_common_ptr cinfo, AddonMessageCode code);
[[noreturn]] void raise_addon_error(j_common_ptr cinfo, AddonMessageCode code, int param);
// The same with a text for the message's %s, cut to the library's parameter size.
[[noreturn]] void raise_addon_error(j_common_ptr cinfo, AddonMessageCode code, const char* text);

// Emit an add-on trace note at level 1 with the image size.
void trace_addon_size(j_common_ptr cinfo, AddonMessageCode code, unsigned width,
                      unsigned height);
