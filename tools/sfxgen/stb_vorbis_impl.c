/* The stb_vorbis decoder, compiled once for the sound generator's tests. */
#include <stb/stb_vorbis.h>
