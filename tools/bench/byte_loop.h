// fenwold's earlier scans, one unit at a time: the byte loop baseline.
#ifndef TOOLS_BENCH_BYTE_LOOP_H
#define TOOLS_BENCH_BYTE_LOOP_H

#include <stdint.h>

int32_t ByteLoopGetIdentifier(const char* s, int32_t* pos, int32_t* identEnd);
int32_t ByteLoopGetIdentifier(const wchar_t* s, int32_t* pos, int32_t* identEnd);
int32_t ByteLoopLastPos(const char* s, const char* pattern, int32_t* pos);
int32_t ByteLoopLastPos(const wchar_t* s, const wchar_t* pattern, int32_t* pos);
int32_t ByteLoopGetLineAt(const char* s, int32_t* pos, int32_t* lineStart, int32_t* lineEnd);
int32_t ByteLoopGetLineAt(const wchar_t* s, int32_t* pos, int32_t* lineStart, int32_t* lineEnd);

#endif
