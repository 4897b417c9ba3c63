// A constexpr table seen as its rows: the first and how many, as the keyword,
// switch and usage walkers read them.
#pragma once

#include <cstddef>

template <typename Row>
struct TableRows {
  const Row* first;
  std::size_t count;

  const Row* begin() const { return first; }
  const Row* end() const { return first + count; }
};

template <typename Row, std::size_t N>
constexpr TableRows<Row> rows_of(const Row (&rows)[N]) {
  return {rows, N};
}
