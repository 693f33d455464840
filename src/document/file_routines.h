#pragma once
// The program's only direct access to the document file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "document/line_index.h"

namespace ziruda {

// Opens `name` (a trailing NUL byte is dropped) read-only and private to this program, then
// measures it from its end. When no file has that exact name, the one file of the current
// directory whose name matches it without regard to case is taken (DOS media copied in lower
// case). Success: handle and size set. Failure: handle unchanged, size -1 when no such file
// exists, -65536 for every other failure, among them a file that is not a regular file, one
// larger than 2^31 - 1 bytes, two files that match without regard to case, and one that a
// writer holds (see file_routines.cpp). With `any_case` false only the exact name is taken.
// Every outcome is also noted with its cause (open_failure.h).
void open_document(int& handle, int32_t& size, const std::string& name, bool any_case = true);

// Positions the document; a failure raises 57.
void seek_document(int handle, int32_t position);

// Reads exactly `count` bytes into the start of `buffer`, taking interrupted and partial reads
// again. A read that fails raises 71 when the medium has gone away and 57 otherwise; a file
// that ends before `count` bytes (it became shorter) raises 62.
void read_document_block(int handle, int16_t count, WindowBuffer& buffer);

// Reads exactly `count` bytes from `position` into `buffer` without moving the file pointer
// (one system call per piece instead of a seek and a read), with the errors of
// read_document_block; a negative position raises 57, as a failed seek does.
void read_document_at(int handle, int32_t position, uint8_t* buffer, std::size_t count);

// Tells the system that the document is now read from start to end (`sequential`), so that it
// reads further ahead, or back to the usual mixed reading. Only advice: the result is not
// examined.
void advise_sequential_reading(int handle, bool sequential);

// Closes the document (Esc); the result is not examined.
void close_document(int& handle);

// The error a failed read raises for the system's error code `err`.
int read_error_number(int err);

}  // namespace ziruda
