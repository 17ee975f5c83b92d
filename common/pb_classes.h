// PowerBuilder's own classes: the system objects, controls, structures and
// undocumented base classes that PowerScript names as ancestors and datatypes
// without an entry of any library, with the later versions' classes that real
// applications inherit from and a PowerBuilder 7 compiler refuses. Plain C++
// that builds for Windows and natively alike.
#ifndef COMMON_PB_CLASSES_H
#define COMMON_PB_CLASSES_H

#include <stddef.h>

// Which PowerBuilder has the class.
enum PbClassRelease {
  PB_CLASS_7 = 0,          // confirmed in 7.0
  PB_CLASS_LATER = 1,      // added after 7.0: a 7.0 compiler does not know it
  PB_CLASS_UNCERTAIN = 2,  // named for later versions, neither confirmed nor ruled out for 7.0
};

struct PbClass {
  const char* name;      // spelled as PowerBuilder's documentation spells it
  const char* ancestor;  // the nearest ancestor the sources establish; nullptr where none does
  PbClassRelease release;
};

// Every class once, sorted by name without regard to ASCII case.
extern const PbClass kPbClasses[];
extern const size_t kPbClassCount;

// The class of that name, compared without regard to ASCII case; nullptr for
// any other name and for a null one.
const PbClass* FindPowerBuilderClass(const char* name);

// Whether name is one of PowerBuilder's own classes, of 7.0 or of a later
// version (a root of any application's inheritance).
bool IsPowerBuilderClass(const char* name);

// Whether name is a class that only versions after 7.0 have.
bool IsLaterPowerBuilderClass(const char* name);

#endif
