// The window's session state: one state, changed only along the allowed transitions, observed by
// the window and the workflows.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controller/CSessionState.h"

namespace {

using enum ESessionState;

// Each case starts a fresh state, walks it to eFrom along allowed steps, and only then attaches an
// observer, so what is heard comes from the one request under test.
TEST(SessionState, OnlyTheAllowedTransitionsHappenAndObserversHearEachOnce) {
    // One transition under test and whether Request must accept it.
    struct Case {
        ESessionState eFrom;
        ESessionState eTo;
        bool bAllowed;
    };
    const Case cases[] = {
        {NotConnected, Connecting, true},
        {NotConnected, Reading, false},
        {NotConnected, Idle, false},
        {Connecting, Idle, true},
        {Connecting, NotConnected, true},
        {Connecting, Reading, false},
        {Idle, Reading, true},
        {Idle, Querying, true},
        {Idle, NotConnected, false},
        {Reading, Writing, false},
        {Reading, Idle, true},
        {Reading, Disconnecting, true},
        {Querying, Reading, true},
        {Querying, Detecting, true},
        {Writing, Querying, false},
        {ChangingBaud, Reading, false},
        {Idle, DeletingData, true},
        {Querying, DeletingData, true},
        {DeletingData, Reading, false},
        {DeletingData, Querying, false},
        {DeletingData, Idle, true},
        {DeletingData, Disconnecting, true},
        {Disconnecting, NotConnected, true},
        {Disconnecting, Idle, false},
    };
    // A path that reaches each starting state along allowed transitions.
    const auto pathTo = [](ESessionState eState) -> std::vector<ESessionState> {
        // An empty path means a new CSessionState starts in NotConnected. Every state not listed
        // is entered straight from Idle, so those states, Writing and ChangingBaud included, must
        // be reachable from Idle or the setup ASSERT fails.
        switch (eState) {
        case NotConnected:
            return {};
        case Connecting:
            return {Connecting};
        case Disconnecting:
            return {Connecting, Idle, Disconnecting};
        case Idle:
            return {Connecting, Idle};
        default:
            return {Connecting, Idle, eState};
        }
    };
    for (const Case& c : cases) {
        // Failures are labelled with both state names, for example "Idle -> Reading".
        SCOPED_TRACE(std::string(CSessionState::Name(c.eFrom)) + " -> " + CSessionState::Name(c.eTo));
        CSessionState state;
        // ASSERT ends the case if the setup path itself is refused, so a broken path is not
        // reported as a wrong answer to the tested transition.
        for (ESessionState eStep : pathTo(c.eFrom))
            ASSERT_TRUE(state.Request(eStep));
        std::vector<std::pair<ESessionState, ESessionState>> heard;
        // heard is captured by reference and records each notification as an (old, new) pair.
        state.AddObserver([&](ESessionState eOld, ESessionState eNew) { heard.emplace_back(eOld, eNew); });

        EXPECT_EQ(state.Request(c.eTo), c.bAllowed);
        // A refused request leaves the state exactly where the setup path put it.
        EXPECT_EQ(state.State(), c.bAllowed ? c.eTo : c.eFrom);
        // An accepted transition notifies exactly once and a refused one not at all.
        EXPECT_EQ(heard.size(), c.bAllowed ? 1u : 0u);
        // Asking for the state it is in changes nothing and tells nobody.
        EXPECT_TRUE(state.Request(state.State()));
        EXPECT_EQ(heard.size(), c.bAllowed ? 1u : 0u);
    }
}

// Setting the closing flag blocks every new job from Idle except Disconnecting, but still lets
// Querying fall back to Idle and lets Reading or Disconnecting move toward NotConnected.
TEST(SessionState, WhileClosingNothingNewStartsButTheWayOutStaysOpen) {
    // The jobs before the goodbye run while the probe still counts as connected; a click that
    // reaches a command meanwhile must find the session busy.
    struct Case {
        ESessionState eFrom;
        ESessionState eTo;
        bool bAllowed;
    };
    const Case cases[] = {
        {Idle, Reading, false},         {Idle, Writing, false},
        {Idle, Querying, false},        {Idle, ChangingBaud, false},
        {Idle, DeletingData, false},    {Idle, Disconnecting, true},
        {Querying, Idle, true},         {Querying, Detecting, false},
        {Reading, Disconnecting, true}, {Disconnecting, NotConnected, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(CSessionState::Name(c.eFrom)) + " -> " + CSessionState::Name(c.eTo));
        CSessionState state;
        ASSERT_TRUE(state.Request(Connecting));
        ASSERT_TRUE(state.Request(Idle));
        // Idle is already reached, and asking for it again would only be a no-op.
        if (c.eFrom != Idle) {
            ASSERT_TRUE(state.Request(c.eFrom));
        }
        // The flag is set after the setup path, so it cannot block the setup steps themselves.
        state.SetClosing(true);
        // While closing, IsIdle is false even in Idle, so a command that checks it finds the
        // session busy.
        EXPECT_FALSE(state.IsIdle());
        // The probe counts as connected in every case except Disconnecting.
        EXPECT_EQ(state.IsConnected(), c.eFrom != Disconnecting);
        EXPECT_EQ(state.Request(c.eTo), c.bAllowed);
        EXPECT_EQ(state.State(), c.bAllowed ? c.eTo : c.eFrom);
    }
    // Closed and connected again: the session is free.
    CSessionState state;
    state.SetClosing(true);
    // Clearing the flag lifts the block, so a later connection behaves like one that never closed.
    state.SetClosing(false);
    ASSERT_TRUE(state.Request(Connecting));
    ASSERT_TRUE(state.Request(Idle));
    EXPECT_TRUE(state.IsIdle());
    EXPECT_TRUE(state.Request(Reading));
}

// IsConnected is false before Idle is first reached. IsWorkflowRunning is true only in Reading,
// Writing and Detecting, and false in Querying, ChangingBaud and DeletingData.
TEST(SessionState, ConnectedMeansAProbeIsThereWhateverRuns) {
    CSessionState state;
    EXPECT_FALSE(state.IsConnected());
    state.Request(Connecting);
    EXPECT_FALSE(state.IsConnected());
    EXPECT_TRUE(state.IsConnecting());
    for (ESessionState eState : {Idle, Reading, Writing, Detecting, Querying, ChangingBaud, DeletingData}) {
        SCOPED_TRACE(CSessionState::Name(eState));
        // The first pass goes from Connecting to Idle. Every later pass returns from the previous
        // state to Idle, which asserts that each of these states can fall back to Idle. For eState
        // Idle, both requests are no-ops that return true.
        ASSERT_TRUE(state.Request(Idle));
        ASSERT_TRUE(state.Request(eState));
        EXPECT_TRUE(state.IsConnected());
        EXPECT_EQ(state.IsWorkflowRunning(), eState == Reading || eState == Writing || eState == Detecting);
    }
    // The loop ends in DeletingData, from which Disconnecting is an allowed step.
    state.Request(Disconnecting);
    EXPECT_FALSE(state.IsConnected());
}

} // namespace
