#include "world/phases.h"
void choose_scene(World& w) { (void)w; }
std::vector<size_t> eligible_scenes(const World& w, int level) { (void)w; (void)level; return {}; }
size_t recent_limit(size_t n) { (void)n; return 1; }
