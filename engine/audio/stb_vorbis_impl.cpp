// The Ogg Vorbis decoder's implementation, compiled once for the whole engine. Its warnings are
// silenced for this file only (see CMakeLists.txt); everything else includes the header part.
#include <stb/stb_vorbis.h>
