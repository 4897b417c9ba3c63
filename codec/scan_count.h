// The scans of a JPEG file counted from its markers alone, without decoding, so that
// a file of too many scans is refused before any image memory is requested.
#pragma once

#include <cstddef>
#include <cstdint>

// Reads up to count bytes at offset of source into buffer; returns how many, 0 at
// the end of the data or on an error.
using ReadBytesAt = std::size_t (*)(void* source, std::uint64_t offset, unsigned char* buffer,
                                    std::size_t count);

// The number of scans (start-of-scan markers) of the JPEG data that read gives, up
// to its end-of-image marker or the end of the data, walking as the library does:
// every marker segment skipped by its length, entropy-coded data up to the next
// marker other than a restart, bytes between markers passed over. stop_after + 1 as
// soon as there are more than stop_after; -1 when the data starts with no
// start-of-image marker. Time is linear in the size of the data.
int count_scans(ReadBytesAt read, void* source, int stop_after);
