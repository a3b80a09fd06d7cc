// Arbitrary bytes as a scene text: the parser must neither crash nor break
// the promises its callers rely on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "script/parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    ParsedScenes parsed = parse_scenes("fuzz.scenes", text);
    for (const Scene& scene : parsed.scenes) {
        if (scene.steps.empty() || scene.name.empty()) std::abort();
        Scene copy = scene;  // deep copies of every step, as the world makes them
        for (size_t i = 0; i < scene.steps.size(); ++i) {
            if (!(copy.steps[i] == scene.steps[i])) std::abort();
        }
    }
    for (const std::string& error : parsed.errors) {
        if (error.rfind("fuzz.scenes:", 0) != 0) std::abort();
    }
    return 0;
}
