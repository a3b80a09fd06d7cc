#include "world/phases.h"
void advance_clock(World& w, uint32_t h, uint32_t m) { (void)w; (void)h; (void)m; }
void change_weather(World& w) { (void)w; }
void set_weather(World& w, Weather x) { w.weather = x; }
void move_weather(World& w) { (void)w; }
void update_sky_and_sea(World& w) { (void)w; }
