#pragma once
// Rain splashes round the survivor's feet (or round the head on the water) while it rains, and the
// effect prewarm at the end of the build: the effects made on first use are made before play, so
// their first showing does not stall a frame.
namespace game {

class Main;

void _build_rain_splash(Main& m);
void _update_rain_splash(Main& m);
void _prewarm_fx(Main& m);

void register_rain_splash();

}  // namespace game
