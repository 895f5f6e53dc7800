// Whether memory a host hands over can be read or written, asked of the virtual-memory manager.
// Regions found readable are remembered, so a host drawing from the same buffers pays for the
// look-up once.
#pragma once
#include <stddef.h>

// 1 when size bytes at p can be read (committed, readable, not guard pages), else 0.
int hostMemoryReadable(const void* p, size_t size);
// 1 when size bytes at p can be written (committed, writable, not guard pages), else 0.
int hostMemoryWritable(void* p, size_t size);
// 1 when s is a readable string whose terminating NUL lies within its first maxBytes bytes.
int hostStringReadable(const char* s, size_t maxBytes);
