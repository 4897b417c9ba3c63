// What became of a run's inputs, counted for its status and -keepgoing's last line.
#pragma once

#include <string>

#include "frontend/input_cycle.h"

class InputTally {
 public:
  void count(const InputResult& result);
  // Inputs left out before their cycle, by the user's choice (earlier outputs).
  void count_skipped(int inputs) { skipped_ += inputs; }

  // 0 when every input was written, left unchanged or declined by the user; 2 when
  // an input failed or the codec warned.
  int status() const { return failed_ != 0 || warned_ ? 2 : 0; }

  // "N written, N skipped, N failed", with "N unchanged" after the first count once
  // an input was done in place.
  std::string summary() const;

 private:
  int written_ = 0;
  int unchanged_ = 0;
  int skipped_ = 0;
  int failed_ = 0;
  bool warned_ = false;
  bool in_place_ = false;
};
