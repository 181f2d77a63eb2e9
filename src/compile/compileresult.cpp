#include "compile/compileresult.h"

// The result types are header-only; this unit gives the library a home until its code joins it.
