#include "ui/StartUpState.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace brev::ui {
namespace {

// What happens to start-up's course from the first show on, as the window drives it.
struct CourseCase {
    const char* name;
    bool stepsDone; // FormShow ran its steps to their end
    bool terminated; // start-up ended the program (no dictionary)
    bool closedDuringSteps; // a close came while a step showed a message
    bool closedDuringWait; // a close came while the article pane's first document was awaited
    QStringList course;
};

// The window's first show and its close, step by step; what each answer let happen.
QStringList Drive(const CourseCase& c)
{
    StartUpState state;
    QStringList course;
    const auto close = [&] {
        if (state.CloseRunsFormClose())
            course << QStringLiteral("FormClose");
        state.Close();
    };
    if (!state.FirstShow(true))
        return { QStringLiteral("no start-up") };
    course << QStringLiteral("steps");
    if (c.terminated)
        state.Terminate();
    if (c.closedDuringSteps)
        close();
    if (c.stepsDone)
        state.StepsDone();
    if (!state.MayShow())
        return course << QStringLiteral("never shown");
    course << QStringLiteral("shown");
    if (state.TakeWait()) {
        course << QStringLiteral("wait");
        if (c.closedDuringWait)
            close();
        if (state.WaitEnded()) {
            state.Finish();
            course << QStringLiteral("finished");
        } else {
            course << QStringLiteral("program ends");
        }
    }
    EXPECT_FALSE(state.TakeWait()) << "the wait follows one show only";
    if (state.FormShown())
        course << QStringLiteral("FormShown");
    return course;
}

class StartUpCourse : public ::testing::TestWithParam<CourseCase> { };

TEST_P(StartUpCourse, FollowsTheWindowsFirstShow)
{
    EXPECT_EQ(Drive(GetParam()), GetParam().course);
}

INSTANTIATE_TEST_SUITE_P(StartUpState, StartUpCourse,
    ::testing::Values(CourseCase { "ToTheEnd", true, false, false, false,
                          QStringList { "steps", "shown", "wait", "finished", "FormShown" } },
        // A step's error: the window shows and the program keeps running, but start-up never ends.
        CourseCase { "AFailedStep", false, false, false, false, { "steps", "shown" } },
        CourseCase { "NoDictionary", false, true, false, false, { "steps", "never shown" } },
        // FormClose runs for a close during the steps, and the window never shows.
        CourseCase { "ClosedDuringTheSteps", true, false, true, false, { "steps", "FormClose", "never shown" } },
        CourseCase { "ClosedDuringAFailedStep", false, false, true, false, { "steps", "FormClose", "never shown" } },
        CourseCase { "ClosedDuringTheWait", true, false, false, true,
            { "steps", "shown", "wait", "FormClose", "program ends" } },
        // Ending the program runs no FormClose, even for a close that comes after.
        CourseCase { "ClosedAfterTheEnd", false, true, true, false, { "steps", "never shown" } }),
    [](const ::testing::TestParamInfo<CourseCase>& info) { return std::string(info.param.name); });

TEST(StartUpState, OnlyTheFirstShowRunsStartUp)
{
    StartUpState state;
    EXPECT_FALSE(state.FirstShow(false)) << "a hide before the first show";
    EXPECT_TRUE(state.FirstShow(true));
    EXPECT_FALSE(state.FirstShow(true));
    EXPECT_FALSE(state.FirstShow(false));
    EXPECT_FALSE(state.FormShown());
}

TEST(StartUpState, AFinishedStartUpStillClosesOnce)
{
    StartUpState state;
    ASSERT_TRUE(state.FirstShow(true));
    state.StepsDone();
    ASSERT_TRUE(state.TakeWait());
    ASSERT_TRUE(state.WaitEnded());
    state.Finish();
    EXPECT_TRUE(state.CloseRunsFormClose());
    state.Close();
    EXPECT_TRUE(state.FormShown());
    EXPECT_FALSE(state.MayShow());
}

} // namespace
} // namespace brev::ui
