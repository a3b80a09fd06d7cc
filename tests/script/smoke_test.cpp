/*
 * Checks that default_scenes_text returns some text, without parsing it.
 */
#include <gtest/gtest.h>
#include "script/default_scenes.h"

TEST(DefaultScenes, Embedded) { EXPECT_FALSE(default_scenes_text().empty()); }
