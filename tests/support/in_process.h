// What the tests that call the programs' code in-process share: library objects that
// are destroyed with their owner, an error manager whose fatal errors come back to
// the test, and a command line as main receives it.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "codec/jpeg.h"
#include "tests/support/escaping_errors.h"

// A compression object with the library's standard error manager.
struct CompressObject {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;

  CompressObject() {
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
  }
  ~CompressObject() { jpeg_destroy_compress(&cinfo); }
  CompressObject(const CompressObject&) = delete;
  CompressObject& operator=(const CompressObject&) = delete;

  j_common_ptr common() { return reinterpret_cast<j_common_ptr>(&cinfo); }
};

// A decompression object with the library's standard error manager, reading bytes
// (kept here) with their header read.
class DecompressObject {
 public:
  explicit DecompressObject(std::string bytes) : bytes_(std::move(bytes)) {
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes_.data()), bytes_.size());
    jpeg_read_header(&cinfo, TRUE);
  }
  ~DecompressObject() { jpeg_destroy_decompress(&cinfo); }
  DecompressObject(const DecompressObject&) = delete;
  DecompressObject& operator=(const DecompressObject&) = delete;

  jpeg_decompress_struct cinfo;
  jpeg_error_mgr jerr;

 private:
  std::string bytes_;
};

// A decompression object whose fatal errors escape to jerr.escape, which the caller
// sets with setjmp before the first library call that may fail.
struct EscapingDecompress {
  jpeg_decompress_struct cinfo;
  EscapingErrors jerr;

  EscapingDecompress() {
    cinfo.err = escaping_errors(&jerr);
    jpeg_create_decompress(&cinfo);
  }
  ~EscapingDecompress() { jpeg_destroy_decompress(&cinfo); }
  EscapingDecompress(const EscapingDecompress&) = delete;
  EscapingDecompress& operator=(const EscapingDecompress&) = delete;
};

// args as main receives them: argc, and argv with its closing null pointer.
class CommandLine {
 public:
  explicit CommandLine(std::vector<std::string> args) : args_(std::move(args)) {
    for (std::string& arg : args_) pointers_.push_back(arg.data());
    pointers_.push_back(nullptr);
  }
  CommandLine(const CommandLine&) = delete;
  CommandLine& operator=(const CommandLine&) = delete;

  int argc() const { return static_cast<int>(args_.size()); }
  char** argv() { return pointers_.data(); }

 private:
  std::vector<std::string> args_;
  std::vector<char*> pointers_;
};
