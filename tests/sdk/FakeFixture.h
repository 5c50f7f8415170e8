// Starts every sdk test with an empty call log and no scripted responses.
#ifndef SDK_FAKE_FIXTURE_H
#define SDK_FAKE_FIXTURE_H

#include "FakeQdx.h"
#include "FakeScripts.h"

#include <gtest/gtest.h>

class FakeLibraries : public ::testing::Test {
protected:
    void SetUp() override { fakeqdx::Reset(); }
};

#endif
