#pragma once

namespace brev::ui {

// The main window's way from its first show to its close, as rules: whether a show runs start-up,
// whether the window may reach the screen, whether the wait for the article pane's first document
// follows, whether a close runs FormClose. QtCore only, so the rules are tested without a window;
// the window turns its show and close events into these calls.
class StartUpState {
public:
    // A show of the window: true for the first one only, before which start-up's file steps run.
    // A hide before it counts for nothing.
    bool FirstShow(bool visible);
    // FormShow ran its steps to their end: the wait for the first document follows the show.
    void StepsDone() { awaitingFirstDocument_ = true; }
    // After the steps: the window shows unless start-up ended the program or a close came while
    // it showed a message.
    bool MayShow() const { return !terminated_ && !closed_; }
    // The window is on the screen after its first show: true once, when the steps ran to their end
    // and the wait for the first document is to follow.
    bool TakeWait();
    // The wait ended: false when the window was closed meanwhile, and start-up ends the program.
    bool WaitEnded() const { return !closed_; }
    // Start-up ran to its end.
    void Finish() { formShown_ = true; }
    bool FormShown() const { return formShown_; }

    // The event loop ends at its next turn, without FormClose.
    void Terminate() { terminated_ = true; }
    // A close of the window runs FormClose unless the program is ending without it.
    bool CloseRunsFormClose() const { return !terminated_; }
    // The window was closed; FormClose has run.
    void Close() { closed_ = true; }

private:
    bool startUpRan_ = false;
    bool awaitingFirstDocument_ = false;
    bool terminated_ = false;
    bool closed_ = false;
    bool formShown_ = false;
};

} // namespace brev::ui
