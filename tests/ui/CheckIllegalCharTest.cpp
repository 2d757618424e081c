#include "CheckIllegalChar.h"

#include <gtest/gtest.h>

#include "ScriptedPrompts.h"

TEST(CheckIllegalChar, PlaceholderBuilds)
{
    TScriptedPromptsScope scope;
    EXPECT_FALSE(CheckFloatText("-"));
    EXPECT_EQ(scope.Prompts.Messages(), QStringList{InvalidFloatMessage});
}
