// The driven spherical source. Not yet driven: the medium stays at rest.
#include "source.h"

void injectSphericalSource(int, int) {}
