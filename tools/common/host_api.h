// Calling tarnwick.dll and fenwold.dll the way a PowerBuilder host does: load
// them by name, resolve each export with GetProcAddress and call it through a
// stdcall pointer, with records laid out as the host declares them (every field
// 32 bits wide, host/host_view.h). Shared by the probe and the demonstration.
#ifndef TOOLS_HOST_API_H
#define TOOLS_HOST_API_H

#include <fcntl.h>
#include <io.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <windows.h>

#include <string>

#include "common/exports.h"
#include "common/files.h"
#include "common/format.h"
#include "host/host_view.h"
#include "orca/entry_types.h"
#include "orca/results.h"

// A PowerScript Space(n): n spaces, which the DLLs may overwrite with n
// characters and a NUL.
inline std::string Space(size_t n) { return std::string(n, ' '); }

// Writes to stdout byte for byte; after OutBinary no CR is added before LF.
inline void Out(const std::string& text) { fwrite(text.data(), 1, text.size(), stdout); }

// Puts stdout and stderr in binary mode, so a line ends in LF alone and a
// received text keeps its own CR LF.
inline void OutBinary() {
  fflush(stdout);
  fflush(stderr);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  // A console shows the UTF-8 of the visible form's arrows.
  DWORD mode;
  if (GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode)) SetConsoleOutputCP(CP_UTF8);
}

// text as a person can read it: TAB as an arrow, CR LF as \r\n ending the
// line, a lone CR or LF as \r or \n, a backslash as \\, and any other control
// byte or byte above 126 as \xHH. Every line starts with indent.
inline std::string VisibleText(const char* text, size_t n, const char* indent) {
  std::string out = indent;
  for (size_t i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\r' && i + 1 < n && text[i + 1] == '\n') {
      out += "\\r\\n\n";
      ++i;
      if (i + 1 < n) out += indent;
    } else if (c == '\t') {
      out += "\xE2\x86\x92";  // U+2192, a rightwards arrow
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\\') {
      out += "\\\\";
    } else if (c < 0x20 || c > 0x7E) {
      char hex[8];
      snprintf(hex, sizeof(hex), "\\x%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  if (n == 0 || !(n >= 2 && text[n - 2] == '\r' && text[n - 1] == '\n')) out += "\n";
  return out;
}

#endif
