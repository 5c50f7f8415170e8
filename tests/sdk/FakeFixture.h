// Starts every sdk test with an empty call log and no scripted responses.
#ifndef SDK_FAKE_FIXTURE_H
#define SDK_FAKE_FIXTURE_H

#include "FakeQdx.h"

#include <gtest/gtest.h>

class FakeLibraries : public ::testing::Test {
protected:
    void SetUp() override { fakeqdx::Reset(); }

    static fakeqdx::Response Fails(int32_t err) {
        fakeqdx::Response r;
        r.result = 0;
        r.err = err;
        return r;
    }
};

#endif
