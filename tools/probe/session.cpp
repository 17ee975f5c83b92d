// The bridge and the ORCA session.
#include "session.h"

#include <string.h>

#include "words.h"

// Loads the bridge DLL and drives one ORCA session through it, with the Probe carrying the state
// from step to step. LoadBridge sets up the handle and error buffer, OpenSession resets what is
// known of the session, and SetLibraryList and SetApplication record their arguments once they
// succeed. Each ORCA step runs inside QuietStep, where Report sees a result only if Call returned
// true.
bool LoadBridge(Probe* probe, std::string* problem) {
  probe->bridge = LoadLibraryA("tarnwick.dll");
  if (!probe->bridge) {
    *problem = "tarnwick.dll cannot be loaded: " + WindowsError(GetLastError());
    return false;
  }
  memset(probe->errorText, ' ', sizeof(probe->errorText) - 1);  // Space(255)
  // The record points into the Probe itself, so a copy of the Probe would still refer to the first
  // one's buffer.
  probe->session.errorText = probe->errorText;
  probe->session.errorTextSize = sizeof(probe->errorText) - 1;  // its length: the terminator stays the host's
  return true;
}

bool OpenSession(Probe* probe) {
  uint32_t handle = 0;
  probe->open = false;
  probe->librariesSet = false;
  probe->applicationSet = false;
  probe->libraries.clear();
  return QuietStep(probe, [&] {
    if (!Call(probe, "ORCA_SessionOpen", &handle)) return false;
    probe->open = true;  // the bridge holds the library even when ORCA refused
    return Report(probe, "ORCA_SessionOpen()", Format("0x%08lX", static_cast<unsigned long>(handle)));
  });
}

void CloseSession(Probe* probe) {
  if (!probe->open) return;
  // Cleared before the call, so a close that fails is not tried again by a second CloseSession.
  probe->open = false;
  probe->librariesSet = false;
  probe->applicationSet = false;
  QuietStep(probe, [&] {
    int32_t closed = 0;
    return Call(probe, "ORCA_SessionClose", &closed) && Report(probe, "ORCA_SessionClose()", closed);
  });
}

bool SetLibraryList(Probe* probe, const std::vector<std::string>& libraries) {
  return QuietStep(probe, [&] {
    std::vector<const char*> names;
    std::string shown;
    for (const std::string& library : libraries) {
      // These pointers borrow from libraries, which must stay unchanged until the call returns.
      names.push_back(library.c_str());
      shown += (shown.empty() ? "" : ", ") + Quoted(library);
    }
    // The closing null is not counted: two libraries give three pointers and a count of 2.
    names.push_back(nullptr);
    int32_t result = 0;
    bool set =
        Call(probe, "ORCA_SessionSetLibraryList", &result, names.data(), static_cast<int32_t>(libraries.size())) &&
        Report(probe,
               Format("ORCA_SessionSetLibraryList({%s}, %lu)", shown.c_str(),
                      static_cast<unsigned long>(libraries.size())),
               result);
    // After a failure the earlier list and flag stay as they were.
    if (set) {
      probe->librariesSet = true;
      probe->libraries = libraries;
    }
    return set;
  });
}

bool SetApplication(Probe* probe, const std::string& library, const std::string& name) {
  return QuietStep(probe, [&] {
    int32_t result = 0;
    bool set = Call(probe, "ORCA_SessionSetCurrentAppl", &result, library.c_str(), name.c_str()) &&
               Report(probe, "ORCA_SessionSetCurrentAppl(" + Quoted(library) + ", " + Quoted(name) + ")", result);
    if (set) {
      probe->applicationSet = true;
      probe->applicationLibrary = library;
      probe->applicationName = name;
    }
    return set;
  });
}
