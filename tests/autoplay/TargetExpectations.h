#pragma once
// The autoplayer's target checked field by field, so that a failure names
// the field that differs.
#include <gtest/gtest.h>

#include "autoplay/PlacementSearch.h"
#include "shell/ProcessObjects.h"

inline void ExpectTarget(int x, int y, int z, int orientation) {
    EXPECT_EQ(AutoplayTarget.x, x);
    EXPECT_EQ(AutoplayTarget.y, y);
    EXPECT_EQ(AutoplayTarget.z, z);
    EXPECT_EQ(AutoplayTarget.orientation, orientation);
}

inline void ExpectTarget(const AutoplayTargetRecord& expected) {
    ExpectTarget(expected.x, expected.y, expected.z, expected.orientation);
}
