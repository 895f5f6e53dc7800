// Reading memory a host hands over. hostMemoryCopy reads through one small copy routine whose
// access faults a vectored exception handler turns into a failed copy, so the answer holds at
// the moment of the read, however the host changed its pages before; the checks below ask the
// virtual-memory manager instead, afresh each time, for callers that only need to know.
#pragma once
#include <stddef.h>

// Installs and removes the fault handler of hostMemoryCopy (library load and unload).
void hostMemoryAttach();
void hostMemoryDetach();

// Copies size bytes from src to dst and returns 1, or returns 0 when a byte of src could not
// be read (dst then holds an unspecified part of the copy). NULL, a range that wraps past the
// top of the address space and a missing handler give 0 without a read.
int hostMemoryCopy(void* dst, const void* src, size_t size);

// 1 when size bytes at p can be read (committed, readable, not guard pages), else 0.
int hostMemoryReadable(const void* p, size_t size);
// 1 when size bytes at p can be written (committed, writable, not guard pages), else 0.
int hostMemoryWritable(void* p, size_t size);
// 1 when s is a readable string whose terminating NUL lies within its first maxBytes bytes.
int hostStringReadable(const char* s, size_t maxBytes);
