// Built on its own by layers-test.sh, which expects it to compile: the catalogue layer sees its
// own headers and those of the layers below it.
#include "CatalogueLoader.h"
#include "MainViewGeometry.h"
#include "UnsafeCharacters.h"
