#include "world/phases.h"
void birth_note(World& w) { (void)w; }
void update_effects(World& w) { (void)w; }
void splash(World& w, float x, float y, uint32_t n) { (void)w; (void)x; (void)y; (void)n; }
void add_ripple(World& w, float x, float y) { (void)w; (void)x; (void)y; }
std::string_view time_of_day_name(TimeOfDay t) { return display_name(t); }
std::string_view weather_name(Weather w) { return display_name(w); }
std::string optional_weather_name(std::optional<Weather> w) { return w ? "Some(" + std::string(weather_name(*w)) + ")" : "None"; }
std::string status_line(const World& w) { (void)w; return {}; }
