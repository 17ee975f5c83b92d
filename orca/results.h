// ORCA 7's result codes, which every entry returns and a host sees unchanged
// in lastResult, and the one code of the bridge's own. The stand-in's sample
// store answers with them in the situations ORCA answers with them, and
// leaves a text for SessionGetError beside every failure. Plain C++.
#ifndef ORCA_RESULTS_H
#define ORCA_RESULTS_H

enum OrcaResult {
  ORCA_OK = 0,
  ORCA_INVALID_PARAMETERS = -1,
  ORCA_DUPLICATE_OPERATION = -2,
  ORCA_OBJECT_NOT_FOUND = -3,
  ORCA_BAD_LIBRARY_NAME = -4,  // no such file, or not a library
  ORCA_LIBRARY_LIST_NOT_SET = -5,
  ORCA_LIBRARY_NOT_IN_LIST = -6,
  ORCA_LIBRARY_IO_ERROR = -7,  // a file could not be read or written
  ORCA_OBJECT_EXISTS = -8,
  ORCA_INVALID_NAME = -9,
  ORCA_BUFFER_TOO_SMALL = -10,
  ORCA_COMPILE_ERROR = -11,
  ORCA_LINK_ERROR = -12,
  ORCA_CURRENT_APPL_NOT_SET = -13,
  ORCA_OBJECT_HAS_NO_ANCESTORS = -14,
  ORCA_OBJECT_HAS_NO_REFERENCES = -15,
  ORCA_INVALID_PBD_COUNT = -16,
  ORCA_PBD_CREATE_ERROR = -17,
  ORCA_CHECK_OUT_ERROR = -18,  // source management: checked out already, or not as check-in needs
};

// lastResult when the bridge itself failed, its message in the session's
// errorText: a positive code, which no ORCA entry answers.
enum { BRIDGE_FAILED = 8 };

#endif
