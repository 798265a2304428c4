// Built on its own by layers-test.sh, which expects it not to compile: the catalogue layer cannot
// see the view's headers.
#include "MainComponent.h"
