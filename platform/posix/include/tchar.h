// Generic-text routines for UTF-16 strings (WCHAR), the subset the program and framework use.
#pragma once

#include "windef.h"
