// Each test starts the program anew in this process: a Terminate that an
// earlier test's main window left behind (closed outside a running loop)
// is taken back when that test ends, as a new process would start without
// it; otherwise every later modal dialog would end at once with Cancel.
#include <gtest/gtest.h>

#include "platform/gui/Forms.h"

namespace {

class TProgramPerTest : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        if (gui::Application && gui::Application->Terminated()) gui::Application->CancelTerminate();
    }
};

const bool programPerTest = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new TProgramPerTest);
    return true;
}();

} // namespace
